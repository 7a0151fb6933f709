#pragma once

// Internal to the engine: what file I/O asks of the system, one file per
// platform (fileio_posix.cpp, fileio_win.cpp). Paths are in the encoding of
// the public calls (fileio.h). Every call that fails returns a negative
// status (status.h) and puts the system's reason, UTF-8, in *reason.

#include <cstdint>
#include <string>
#include <vector>

struct FileStamp; // fileio.h

namespace rte::fs {

using Native = std::intptr_t; // a descriptor or handle; kNone when there is none
constexpr Native kNone = -1;

// Opens a file for reading (and writing, with write set) without ever
// waiting: a FIFO, a device, a folder or a socket is refused with
// RTE_ERR_NOT_REGULAR_FILE before anything could block or stream for ever.
// - create: a missing file is made (empty); otherwise a missing file is
//   RTE_ERR_FILE_IO with the system's "no such file".
// - truncate (only with write): an existing file is emptied.
// Links are followed: what is opened is the file a link names.
int openRegular(const char* path, bool write, bool create, bool truncate, Native* file,
                std::string* reason);

// Reads up to count bytes at offset; returns the number read (0 at the end)
// or RTE_ERR_FILE_IO.
int readAt(Native file, std::int64_t offset, char* buffer, int count, std::string* reason);
// Writes all count bytes at offset; returns count or RTE_ERR_FILE_IO.
int writeAt(Native file, std::int64_t offset, const char* buffer, int count, std::string* reason);
int close(Native file);

// The stamp of an open file (fileio.h FileStamp), and whether the file at
// path still matches it. Where the system cannot tell, never trusted.
::FileStamp stampOf(Native file);
bool stillStamped(const char* path, const ::FileStamp& stamp);

// A replacing write: the new contents go to a temporary file beside the
// target, named "<target>.saving-XXXXXX", that the writer holds locked while
// it lives, so that no one else takes it for a leftover.
struct Replacement {
    Native file = kNone;
    std::string target;
    std::string temporary;
};

// Makes the temporary file. The target may be missing, a regular file
// (whose permissions the new file takes; one the user may not write is
// refused, as writing it in place would be), or a link, which is replaced
// by the new file itself (the file it names is never touched). A folder is
// refused.
int beginReplace(const char* target, Replacement* r, std::string* reason);
// Puts the written file in place of the target in one step, after it has
// reached the disk. On failure the target is as it was and the temporary
// file is gone.
int commitReplace(Replacement* r, std::string* reason);
// Drops the temporary file; the target is as it was.
void abandonReplace(Replacement* r);

// Makes the file's written contents reach the disk.
int flush(Native file, std::string* reason);
// Makes the folder's entries (names made, removed, renamed) reach the disk;
// RTE_OK where the system keeps no such order to ask for.
int syncFolder(const char* path, std::string* reason);

// A folder being built, held so that no other program takes it for what a
// killed one left: *lock holds it until unlockFolder. folderInUse says
// whether a living program holds one. Where the system cannot hold a folder
// this way, a lock holds nothing and no folder is in use.
int lockFolder(const char* path, Native* lock, std::string* reason);
void unlockFolder(Native lock);
bool folderInUse(const char* path);

// Swaps the names of two entries in one step (exchange_*.cpp). Where the
// system or the disk cannot, *unsupported is set and nothing changed.
int exchange(const char* a, const char* b, bool* unsupported, std::string* reason);

// 0 when the user may create files in the folder; otherwise RTE_ERR_FILE_IO
// and the system's reason (no permission, a read-only disk).
int checkWritableFolder(const char* path, std::string* reason);

// Paths longer than the system's calls take (PATH_MAX), which a folder
// deep enough has: reached one folder at a time where the system allows it
// (each folder on the way must then be readable); elsewhere they fail as
// the system's calls do. enterLongPath makes the folder the working folder
// (and on failure leaves it as it was); kindOfLongPath says what the path
// names (a FILE_KIND_ of fileio.h, a link followed).
int enterLongPath(const char* path, std::string* reason);
int kindOfLongPath(const char* path);

// Opens the folder at path (however long), to reach into it by names
// relative to it; POSIX only.
int openFolder(const char* path, Native* folder, std::string* reason);

// The names of the folder's entries, as the system holds them: bytes that
// need not be text. Empty where it cannot be read.
std::vector<std::string> folderEntries(const char* path);

// A lock for a file that several programs rewrite in turn, taken at once or
// not at all: never waited for. The lock is the file at path, made when
// missing and removed when released, and the system holds it for as long as
// its holder lives, so that one left by a program that has ended is simply
// taken over. RTE_ERR_LOCKED when a living program holds it; a folder, a
// link or anything else that is not a plain file at path cannot be locked
// (RTE_ERR_NOT_REGULAR_FILE, or RTE_ERR_FILE_IO with the system's reason).
int tryLock(const char* path, Native* lock, std::string* reason);
void unlock(const char* path, Native lock);

// Removes the temporary files of replacing writes of target that were cut
// short (the writing process ended before committing). Ones that a living
// writer holds are left alone. Returns how many were removed.
int removeInterruptedReplacements(const char* target);

// Sets the reason GetFileErrorText gives and returns status (fileio.cpp).
int setFileError(int status, const std::string& why);

} // namespace rte::fs
