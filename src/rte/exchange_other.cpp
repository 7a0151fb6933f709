// Where the system has no call that swaps two names in one step: the caller
// takes two.

#include "fileio_platform.h"

#include "status.h"

namespace rte::fs {

int exchange(const char*, const char*, bool* unsupported, std::string* reason) {
    *unsupported = true;
    *reason = "names cannot be swapped in one step here";
    return RTE_ERR_FILE_IO;
}

} // namespace rte::fs
