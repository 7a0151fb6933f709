// Swapping two names in one step, which Linux does with renameat2.

#include "fileio_platform.h"

#include "status.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>

namespace rte::fs {

int exchange(const char* a, const char* b, bool* unsupported, std::string* reason) {
    if (::renameat2(AT_FDCWD, a, AT_FDCWD, b, RENAME_EXCHANGE) == 0)
        return RTE_OK;
    const int code = errno;
    // An older kernel, or a disk whose file system cannot.
    *unsupported = code == EINVAL || code == ENOSYS || code == ENOTSUP || code == EOPNOTSUPP;
    *reason = std::strerror(code);
    return RTE_ERR_FILE_IO;
}

} // namespace rte::fs
