#include "fileio_platform.h"

#include "fileio.h"
#include "status.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

extern const char kPathSeparator = '/';

namespace rte::fs {
namespace {

const char kTemporaryMark[] = ".saving-";
constexpr int kRandomChars = 6;

int failWith(int code, std::string* reason) {
    *reason = std::strerror(code);
    return code == ENOENT ? RTE_ERR_NO_SUCH_FILE : RTE_ERR_FILE_IO;
}

int fail(std::string* reason) { return failWith(errno, reason); }

int notRegular(mode_t mode, std::string* reason) {
    const char* what = S_ISDIR(mode)    ? "a folder"
                       : S_ISFIFO(mode) ? "a FIFO"
                       : S_ISCHR(mode)  ? "a character device"
                       : S_ISBLK(mode)  ? "a block device"
                       : S_ISSOCK(mode) ? "a socket"
                                        : "not a file";
    *reason = std::string("not a regular file (") + what + ")";
    return RTE_ERR_NOT_REGULAR_FILE;
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::string randomChars() {
    static const char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static std::mt19937 generator{std::random_device{}() ^ static_cast<unsigned>(::getpid())};
    std::uniform_int_distribution<int> pick(0, static_cast<int>(sizeof kAlphabet) - 2);
    std::string s;
    for (int i = 0; i < kRandomChars; ++i)
        s += kAlphabet[pick(generator)];
    return s;
}

int openNoIntr(const char* path, int flags, mode_t mode = 0) {
    int fd;
    do
        fd = ::open(path, flags, mode);
    while (fd < 0 && errno == EINTR);
    return fd;
}

} // namespace

int openRegular(const char* path, bool write, bool create, bool truncate, Native* file,
                std::string* reason) {
    // Looked at before opening: opening a device may already act on it (a
    // serial line's control signals, a tape) and opening a FIFO waits for a
    // writer.
    struct stat st;
    bool exists = ::stat(path, &st) == 0;
    if (exists && !S_ISREG(st.st_mode))
        return notRegular(st.st_mode, reason);
    if (!exists && (errno != ENOENT || !create))
        return fail(reason);
    const int base = (write ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int fd = -1;
    if (!exists) {
        // Exclusive, so that a link whose file is missing is not followed to
        // create that file somewhere else.
        fd = openNoIntr(path, base | O_CREAT | O_EXCL, 0666);
        if (fd < 0 && errno == EEXIST)
            fd = openNoIntr(path, base);
    } else {
        fd = openNoIntr(path, base);
    }
    if (fd < 0)
        return fail(reason);
    // What was opened may not be what was looked at.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int status = S_ISREG(st.st_mode) ? fail(reason) : notRegular(st.st_mode, reason);
        ::close(fd);
        return status;
    }
    // A regular file's reads never wait, whatever the flag says: only a
    // file opened for writing has it taken off, and a read costs no more
    // system calls than it must (a played step reads one before it sends).
    if (write) {
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags >= 0)
            ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    }
    if (write && truncate && ::ftruncate(fd, 0) != 0) {
        const int status = fail(reason);
        ::close(fd);
        return status;
    }
    *file = fd;
    return RTE_OK;
}

int readAt(Native file, std::int64_t offset, char* buffer, int count, std::string* reason) {
    ssize_t n;
    do
        n = ::pread(static_cast<int>(file), buffer, static_cast<size_t>(count),
                    static_cast<off_t>(offset));
    while (n < 0 && errno == EINTR);
    return n < 0 ? fail(reason) : static_cast<int>(n);
}

int writeAt(Native file, std::int64_t offset, const char* buffer, int count, std::string* reason) {
    int done = 0;
    while (done < count) {
        const ssize_t n =
            ::pwrite(static_cast<int>(file), buffer + done, static_cast<size_t>(count - done),
                     static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? fail(reason) : failWith(ENOSPC, reason);
        done += static_cast<int>(n);
    }
    return count;
}

namespace {

std::int64_t nanoseconds(const struct timespec& t) {
    return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// File systems on this machine's own disks and memory, whose files change
// only by calls on this machine, each of which sets the file's change time.
// A network or user-space file system may change a file behind the cached
// look a path gives; FAT keeps times to two seconds.
bool localTimes(int fd) {
    struct statfs fs;
    if (::fstatfs(fd, &fs) != 0)
        return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case 0xEF53UL:     // ext2, ext3, ext4
    case 0x01021994UL: // tmpfs
    case 0x58465342UL: // xfs
    case 0x9123683EUL: // btrfs
    case 0xF2F52010UL: // f2fs
    case 0x2FC12FC1UL: // zfs
    case 0x794C7630UL: // overlayfs
        return true;
    default: return false;
    }
}

// Changes less than this long ago may share their time with one still to
// come: file times advance in steps (a clock tick; a whole second on some
// disks).
constexpr std::int64_t kTimeBlurNs = 2000000000;

FileStamp stampFrom(const struct stat& st) {
    FileStamp s;
    s.device = st.st_dev;
    s.inode = st.st_ino;
    s.mode = st.st_mode;
    s.owner = st.st_uid;
    s.group = st.st_gid;
    s.links = st.st_nlink;
    s.size = st.st_size;
    s.modifiedNs = nanoseconds(st.st_mtim);
    s.changedNs = nanoseconds(st.st_ctim);
    return s;
}

bool same(const FileStamp& a, const FileStamp& b) {
    return a.device == b.device && a.inode == b.inode && a.mode == b.mode && a.owner == b.owner &&
           a.group == b.group && a.links == b.links && a.size == b.size &&
           a.modifiedNs == b.modifiedNs && a.changedNs == b.changedNs;
}

} // namespace

FileStamp stampOf(Native file) {
    const int fd = static_cast<int>(file);
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !localTimes(fd))
        return {};
    struct timespec now;
    if (::clock_gettime(CLOCK_REALTIME, &now) != 0)
        return {};
    FileStamp s = stampFrom(st);
    const std::int64_t settled = nanoseconds(now) - kTimeBlurNs;
    s.trusted = s.changedNs < settled && s.modifiedNs < settled;
    return s;
}

bool stillStamped(const char* path, const FileStamp& stamp) {
    struct stat st;
    return ::stat(path, &st) == 0 && S_ISREG(st.st_mode) && same(stampFrom(st), stamp);
}

int close(Native file) { return ::close(static_cast<int>(file)) == 0 ? RTE_OK : RTE_ERR_FILE_IO; }

int beginReplace(const char* target, Replacement* r, std::string* reason) {
    struct stat st;
    bool keepMode = false;
    if (::lstat(target, &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return failWith(EISDIR, reason);
        if (S_ISREG(st.st_mode)) {
            // A file the user may not write stays as it is.
            if (::access(target, W_OK) != 0)
                return fail(reason);
            keepMode = true;
        }
        // A link (or anything else at the path) is replaced, not followed.
    } else if (errno != ENOENT) {
        return fail(reason);
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = std::string(target) + kTemporaryMark + randomChars();
        const int fd =
            openNoIntr(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return fail(reason);
        }
        // Locked from now on: a panel starting meanwhile leaves it alone.
        // One that looked in the instant before the lock may have removed
        // it; then it is made afresh.
        struct stat mine, there;
        if (::flock(fd, LOCK_EX) != 0 || ::fstat(fd, &mine) != 0 ||
            ::lstat(name.c_str(), &there) != 0 || !sameFile(mine, there)) {
            ::close(fd);
            continue;
        }
        if (keepMode)
            ::fchmod(fd, st.st_mode & 07777);
        r->file = fd;
        r->target = target;
        r->temporary = name;
        return RTE_OK;
    }
    return failWith(EEXIST, reason);
}

int commitReplace(Replacement* r, std::string* reason) {
    const int fd = static_cast<int>(r->file);
    // On the disk before it takes the file's name, so that a crash leaves
    // the old file or the new one, never an empty file.
    if (::fdatasync(fd) != 0) {
        const int status = fail(reason);
        abandonReplace(r);
        return status;
    }
    // Renamed while still locked; the rename replaces a link itself.
    if (::rename(r->temporary.c_str(), r->target.c_str()) != 0) {
        const int status = fail(reason);
        abandonReplace(r);
        return status;
    }
    ::close(fd);
    r->file = kNone;
    return RTE_OK;
}

void abandonReplace(Replacement* r) {
    if (r->file == kNone)
        return;
    ::unlink(r->temporary.c_str());
    ::close(static_cast<int>(r->file));
    r->file = kNone;
}

int flush(Native file, std::string* reason) {
    return ::fdatasync(static_cast<int>(file)) == 0 ? RTE_OK : fail(reason);
}

int syncFolder(const char* path, std::string* reason) {
    const int fd = openNoIntr(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return fail(reason);
    const int status = ::fsync(fd) == 0 ? RTE_OK : fail(reason);
    ::close(fd);
    return status;
}

int lockFolder(const char* path, Native* lock, std::string* reason) {
    const int fd = openNoIntr(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return fail(reason);
    if (::flock(fd, LOCK_EX) != 0) {
        const int status = fail(reason);
        ::close(fd);
        return status;
    }
    *lock = fd;
    return RTE_OK;
}

void unlockFolder(Native lock) {
    if (lock != kNone)
        ::close(static_cast<int>(lock));
}

bool folderInUse(const char* path) {
    const int fd = openNoIntr(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

int checkWritableFolder(const char* path, std::string* reason) {
    // The system itself answers, so a read-only disk says so too.
    if (::access(path, W_OK | X_OK) != 0) {
        *reason = std::strerror(errno);
        return RTE_ERR_FILE_IO;
    }
    return RTE_OK;
}

int openFolder(const char* path, Native* folder, std::string* reason) {
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
    int fd = openNoIntr(path, flags);
    if (fd < 0 && errno == ENAMETOOLONG) {
        // One folder at a time: each name is short, only the whole is not.
        const std::string p(path);
        fd = openNoIntr(p[0] == '/' ? "/" : ".", flags);
        for (std::size_t start = 0; fd >= 0 && start < p.size();) {
            std::size_t end = p.find('/', start);
            if (end == std::string::npos)
                end = p.size();
            if (end > start) {
                const int next = ::openat(fd, p.substr(start, end - start).c_str(), flags);
                const int code = errno;
                ::close(fd);
                fd = next;
                errno = code;
            }
            start = end + 1;
        }
    }
    if (fd < 0)
        return fail(reason);
    *folder = fd;
    return RTE_OK;
}

int enterLongPath(const char* path, std::string* reason) {
    Native folder = kNone;
    if (const int status = openFolder(path, &folder, reason); status < 0)
        return status;
    const int status = ::fchdir(static_cast<int>(folder)) == 0 ? RTE_OK : fail(reason);
    ::close(static_cast<int>(folder));
    return status;
}

int kindOfLongPath(const char* path) {
    const std::string p(path);
    const std::size_t slash = p.find_last_of('/');
    const std::string parent = slash == std::string::npos ? "."
                               : slash == 0               ? "/"
                                                          : p.substr(0, slash);
    const std::string name = slash == std::string::npos ? p : p.substr(slash + 1);
    Native folder = kNone;
    std::string ignored;
    if (openFolder(parent.c_str(), &folder, &ignored) < 0)
        return FILE_KIND_NONE;
    struct stat st;
    const bool found =
        ::fstatat(static_cast<int>(folder), name.empty() ? "." : name.c_str(), &st, 0) == 0;
    ::close(static_cast<int>(folder));
    if (!found)
        return FILE_KIND_NONE;
    return S_ISREG(st.st_mode)   ? FILE_KIND_REGULAR
           : S_ISDIR(st.st_mode) ? FILE_KIND_FOLDER
                                 : FILE_KIND_OTHER;
}

std::vector<std::string> folderEntries(const char* path) {
    std::vector<std::string> names;
    Native folder = kNone;
    std::string ignored;
    if (openFolder(path, &folder, &ignored) < 0)
        return names;
    DIR* dir = ::fdopendir(static_cast<int>(folder)); // which closes the folder with it
    if (!dir) {
        ::close(static_cast<int>(folder));
        return names;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

int tryLock(const char* path, Native* lock, std::string* reason) {
    // Looked at first: what is not a plain file is never opened, so that
    // nothing can wait on it or act on it.
    struct stat st;
    if (::lstat(path, &st) == 0 && !S_ISREG(st.st_mode))
        return S_ISLNK(st.st_mode) ? failWith(ELOOP, reason) : notRegular(st.st_mode, reason);
    // A program that removes the file as it lets go may do so between our
    // open and our lock: the file locked must be the one at the path.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int fd = openNoIntr(
            path, O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
        if (fd < 0)
            return fail(reason);
        struct stat held, there;
        if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) {
            const int status =
                S_ISREG(held.st_mode) ? fail(reason) : notRegular(held.st_mode, reason);
            ::close(fd);
            return status;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int code = errno;
            ::close(fd);
            if (code == EWOULDBLOCK || code == EINTR) {
                *reason = "held by another program";
                return RTE_ERR_LOCKED;
            }
            return failWith(code, reason);
        }
        if (::lstat(path, &there) != 0 || !sameFile(held, there)) {
            ::close(fd);
            continue;
        }
        // Who holds it, in the lines other programs' lock files have: the
        // process, the program (left empty) and the machine.
        char host[256] = "";
        ::gethostname(host, sizeof host - 1);
        const std::string who = std::to_string(::getpid()) + "\n\n" + host + "\n";
        if (::ftruncate(fd, 0) == 0) {
            [[maybe_unused]] const ssize_t n = ::pwrite(fd, who.data(), who.size(), 0);
        }
        *lock = fd;
        return RTE_OK;
    }
    *reason = "held by another program";
    return RTE_ERR_LOCKED;
}

void unlock(const char* path, Native lock) {
    const int fd = static_cast<int>(lock);
    struct stat held, there;
    // Removed while still locked, and only when it is still ours.
    if (::fstat(fd, &held) == 0 && ::lstat(path, &there) == 0 && sameFile(held, there))
        ::unlink(path);
    ::close(fd);
}

int removeInterruptedReplacements(const char* target) {
    const std::string path(target);
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const std::string prefix =
        (slash == std::string::npos ? path : path.substr(slash + 1)) + kTemporaryMark;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return 0;
    int removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.size() != prefix.size() + kRandomChars || name.compare(0, prefix.size(), prefix))
            continue;
        const std::string full = slash == std::string::npos ? name : folder + name;
        const int fd = openNoIntr(full.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        // Only a file whose writer is gone can be locked.
        struct stat held, there;
        if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::lstat(full.c_str(), &there) == 0 &&
            sameFile(held, there) && ::unlink(full.c_str()) == 0)
            ++removed;
        ::close(fd);
    }
    ::closedir(dir);
    return removed;
}

} // namespace rte::fs
