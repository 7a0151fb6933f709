/*
 * Carries out the engine's file operations on Win32: paths come in as narrow strings, most are
 * widened by wide(), and a failed call becomes a status code plus a text in *reason. Reads and
 * writes name their own offset, so no caller depends on a current file position. A file is
 * replaced in the order beginReplace, writes to r->file, then commitReplace or abandonReplace;
 * removeInterruptedReplacements clears what a process that ended in between left behind. Locks are
 * files held open unshared, so the system itself releases them when the holder ends.
 */
#include "fileio_platform.h"

#include "fileio.h"
#include "status.h"

#include <random>
#include <windows.h>

// A const at namespace scope is private to its file in C++ unless declared extern, so the keyword
// is what lets other files link to it.
extern const char kPathSeparator = '\\';

namespace rte::fs {
namespace {

const wchar_t kTemporaryMark[] = L".saving-";
// Must equal the number of question marks in the pattern of removeInterruptedReplacements, or
// leftovers are no longer found.
constexpr int kRandomChars = 6;

// The length n counts the terminating zero: "ab" gives n = 3 and a string of two characters, and
// the second call's zero lands on the string's own terminator. An empty path and a failed
// conversion both give an empty string.
std::wstring wide(const char* path) {
    const int n = MultiByteToWideChar(CP_ACP, 0, path, -1, nullptr, 0);
    std::wstring w(n > 0 ? n - 1 : 0, L'\0');
    if (n > 1)
        MultiByteToWideChar(CP_ACP, 0, path, -1, w.data(), n);
    return w;
}

int failWith(DWORD code, std::string* reason) {
    wchar_t* text = nullptr;
    // The system allocates the buffer, hence LocalFree below. When it has no text for the code,
    // the pointer stays null and the fixed wording is used; LocalFree accepts null.
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                       FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring w = text ? text : L"unknown error";
    LocalFree(text);
    // System messages usually end in a full stop and a line break, which would spoil a longer
    // message built around this text.
    while (!w.empty() && (w.back() == L'\n' || w.back() == L'\r' || w.back() == L'.'))
        w.pop_back();
    const int n = WideCharToMultiByte(CP_UTF8, 0, w.c_str(), -1, nullptr, 0, nullptr, nullptr);
    reason->assign(n > 0 ? n - 1 : 0, '\0');
    if (n > 1)
        WideCharToMultiByte(CP_UTF8, 0, w.c_str(), -1, reason->data(), n, nullptr, nullptr);
    return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ? RTE_ERR_NO_SUCH_FILE
                                                                        : RTE_ERR_FILE_IO;
}

// Call it directly after the failed call: CloseHandle or DeleteFileW in between could replace the
// last error.
int fail(std::string* reason) { return failWith(GetLastError(), reason); }

int notRegular(const char* what, std::string* reason) {
    *reason = std::string("not a regular file (") + what + ")";
    return RTE_ERR_NOT_REGULAR_FILE;
}

HANDLE handleOf(Native file) { return reinterpret_cast<HANDLE>(file); }

std::wstring randomChars() {
    static const wchar_t kAlphabet[] =
        L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static std::mt19937 generator{std::random_device{}() ^ GetCurrentProcessId()};
    // Both ends are included: indexes 0 to 61 cover the 62 characters and leave out the
    // terminating zero at 62.
    std::uniform_int_distribution<int> pick(0, 61);
    std::wstring s;
    for (int i = 0; i < kRandomChars; ++i)
        s += kAlphabet[pick(generator)];
    return s;
}

// Splits the offset into the two 32-bit halves Win32 wants: 0x100000005 becomes Offset 5 and
// OffsetHigh 1. On a handle opened without overlapped mode the call still waits, but starts at
// this offset.
OVERLAPPED at(std::int64_t offset) {
    OVERLAPPED o{};
    o.Offset = static_cast<DWORD>(offset & 0xFFFFFFFF);
    o.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return o;
}

} // namespace

int openRegular(const char* path, bool write, bool create, bool truncate, Native* file,
                std::string* reason) {
    const std::wstring name = wide(path);
    // A failed query is no error yet: the file may be missing, and CreateFileW below then creates
    // it or reports why not.
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return notRegular("a folder", reason);
    const HANDLE h =
        CreateFileW(name.c_str(), GENERIC_READ | (write ? GENERIC_WRITE : 0),
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    create ? OPEN_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return fail(reason);
    // A pipe or a device reached through a link streams or waits.
    if (GetFileType(h) != FILE_TYPE_DISK) {
        CloseHandle(h);
        return notRegular("a pipe or a device", reason);
    }
    // Truncation waits until the handle is known to be a disk file, which is why the open itself
    // never asks for it. SetEndOfFile cuts at the current position, so that is moved to 0 first.
    if (write && truncate) {
        LARGE_INTEGER zero{};
        if (!SetFilePointerEx(h, zero, nullptr, FILE_BEGIN) || !SetEndOfFile(h)) {
            const int status = fail(reason);
            CloseHandle(h);
            return status;
        }
    }
    *file = reinterpret_cast<Native>(h);
    return RTE_OK;
}

// Returns the number of bytes read, which may be less than count: 100 bytes asked for at offset
// 950 of a 1000-byte file give 50. At or past the end the system reports an error, which is turned
// into 0 here.
int readAt(Native file, std::int64_t offset, char* buffer, int count, std::string* reason) {
    OVERLAPPED o = at(offset);
    DWORD n = 0;
    if (!ReadFile(handleOf(file), buffer, static_cast<DWORD>(count), &n, &o)) {
        if (GetLastError() == ERROR_HANDLE_EOF)
            return 0;
        return fail(reason);
    }
    return static_cast<int>(n);
}

// Returns count only when everything is written. If 6 of 10 bytes go out first, the next turn
// writes 4 at offset + 6. After a failure the earlier parts stay in the file.
int writeAt(Native file, std::int64_t offset, const char* buffer, int count, std::string* reason) {
    int done = 0;
    while (done < count) {
        OVERLAPPED o = at(offset + done);
        DWORD n = 0;
        if (!WriteFile(handleOf(file), buffer + done, static_cast<DWORD>(count - done), &n, &o))
            return fail(reason);
        // A success that wrote nothing would keep this loop running for ever, so it is reported as
        // a full disk.
        if (n == 0)
            return failWith(ERROR_DISK_FULL, reason);
        done += static_cast<int>(n);
    }
    return count;
}

// Never trusted here: a file is opened and read each time.
FileStamp stampOf(Native) { return {}; }

bool stillStamped(const char*, const FileStamp&) { return false; }

int close(Native file) { return CloseHandle(handleOf(file)) ? RTE_OK : RTE_ERR_FILE_IO; }

// Fills *r only on success and leaves the target untouched. The temporary file lies beside the
// target, because the move in commitReplace does not allow copying and so must stay on one volume.
int beginReplace(const char* target, Replacement* r, std::string* reason) {
    const std::wstring name = wide(target);
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        // The attributes describe a link itself, not what it leads to, so links skip the folder
        // and read-only checks.
        const bool link = attributes & FILE_ATTRIBUTE_REPARSE_POINT;
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) && !link) {
            *reason = "Is a folder";
            return RTE_ERR_FILE_IO;
        }
        if ((attributes & FILE_ATTRIBUTE_READONLY) && !link)
            return failWith(ERROR_ACCESS_DENIED, reason);
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::wstring temporary = name + kTemporaryMark + randomChars();
        // Not shared: while this process lives no one can remove it.
        const HANDLE h = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            // Only a name already taken is worth another try; any other error would come back with
            // the next name too.
            if (GetLastError() == ERROR_FILE_EXISTS)
                continue;
            return fail(reason);
        }
        r->file = reinterpret_cast<Native>(h);
        r->target = target;
        // Must use the same code page as wide(), since commitReplace and abandonReplace widen this
        // name again to find the file.
        const int n =
            WideCharToMultiByte(CP_ACP, 0, temporary.c_str(), -1, nullptr, 0, nullptr, nullptr);
        r->temporary.assign(n > 0 ? n - 1 : 0, '\0');
        if (n > 1)
            WideCharToMultiByte(CP_ACP, 0, temporary.c_str(), -1, r->temporary.data(), n, nullptr,
                                nullptr);
        return RTE_OK;
    }
    return failWith(ERROR_FILE_EXISTS, reason);
}

// On success and on failure alike the handle ends up closed and r->file is kNone, so a later
// abandonReplace does nothing. The flush comes before the move so that the target's name is not
// given to contents still waiting to be written.
int commitReplace(Replacement* r, std::string* reason) {
    const HANDLE h = handleOf(r->file);
    if (!FlushFileBuffers(h)) {
        const int status = fail(reason);
        abandonReplace(r);
        return status;
    }
    // The file was opened unshared, so the move would fail while this handle is open.
    CloseHandle(h);
    r->file = kNone;
    // Replaces a link itself, not the file it names.
    if (!MoveFileExW(wide(r->temporary.c_str()).c_str(), wide(r->target.c_str()).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const int status = fail(reason);
        DeleteFileW(wide(r->temporary.c_str()).c_str());
        return status;
    }
    return RTE_OK;
}

// Relies on kNone to tell that nothing is pending. The handle is closed first, as an unshared open
// file cannot be deleted by name.
void abandonReplace(Replacement* r) {
    if (r->file == kNone)
        return;
    CloseHandle(handleOf(r->file));
    DeleteFileW(wide(r->temporary.c_str()).c_str());
    r->file = kNone;
}

// The handle must have been opened for writing, or FlushFileBuffers refuses it.
int flush(Native file, std::string* reason) {
    return FlushFileBuffers(handleOf(file)) ? RTE_OK : fail(reason);
}

// Windows orders a folder's changes itself; there is nothing to ask for.
int syncFolder(const char*, std::string*) { return RTE_OK; }

// A folder cannot be held open here without keeping its own program from
// renaming it: nothing is held, and a leftover is always a leftover.
int lockFolder(const char*, Native* lock, std::string*) {
    *lock = kNone;
    return RTE_OK;
}

void unlockFolder(Native) {}

bool folderInUse(const char*) { return false; }

int checkWritableFolder(const char* path, std::string* reason) {
    // Windows keeps no write bit for folders that means this: a file made
    // there, and gone again at once, is the answer.
    std::wstring probe = wide(path);
    if (!probe.empty() && probe.back() != L'\\' && probe.back() != L'/')
        probe += L'\\';
    probe += L".write-probe-" + randomChars();
    // CREATE_NEW keeps an existing file from being opened and then deleted. Deletion on close
    // removes the probe even if the process ends before CloseHandle.
    const HANDLE h = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        // Called for its text only: a missing folder would otherwise come back as
        // RTE_ERR_NO_SUCH_FILE.
        fail(reason);
        return RTE_ERR_FILE_IO;
    }
    CloseHandle(h);
    return RTE_OK;
}

int enterLongPath(const char*, std::string* reason) {
    return failWith(ERROR_FILENAME_EXCED_RANGE, reason);
}

int kindOfLongPath(const char*) { return FILE_KIND_NONE; }

// Gives bare names, subfolders included, in the order the system lists them. A folder that cannot
// be searched gives the same empty list as an empty one.
std::vector<std::string> folderEntries(const char* path) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    const HANDLE search = FindFirstFileA((std::string(path) + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        const std::string name = found.cFileName;
        if (name != "." && name != "..")
            names.push_back(name);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return names;
}

int tryLock(const char* path, Native* lock, std::string* reason) {
    const std::wstring name = wide(path);
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
        return notRegular(attributes & FILE_ATTRIBUTE_DIRECTORY ? "a folder" : "a link", reason);
    // Unshared, and gone when its holder closes it or ends.
    const HANDLE h = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        // The holder shares nothing, so a second open fails with exactly this error; it gets its
        // own status to set a held lock apart from a real failure.
        if (GetLastError() == ERROR_SHARING_VIOLATION) {
            *reason = "held by another program";
            return RTE_ERR_LOCKED;
        }
        return fail(reason);
    }
    if (GetFileType(h) != FILE_TYPE_DISK) {
        CloseHandle(h);
        return notRegular("a pipe or a device", reason);
    }
    *lock = reinterpret_cast<Native>(h);
    return RTE_OK;
}

// Closing the handle also deletes the file, through the delete-on-close flag set in tryLock, so
// the path is not needed.
void unlock(const char*, Native lock) { CloseHandle(handleOf(lock)); }

int removeInterruptedReplacements(const char* target) {
    const std::wstring name = wide(target);
    const std::size_t slash = name.find_last_of(L"\\/");
    // The search returns names without their folder, so it is put back before deleting:
    // "C:\a\b.txt" gives "C:\a\", and a bare name gives nothing, meaning the current folder.
    const std::wstring folder = slash == std::wstring::npos ? L"" : name.substr(0, slash + 1);
    const std::wstring pattern = name + kTemporaryMark + L"??????";
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return 0;
    int removed = 0;
    do {
        // In a do-while loop, continue goes to the condition, so the search still moves on to the
        // next entry.
        if (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))
            continue;
        // A living writer holds its file unshared, so this fails for it.
        if (DeleteFileW((folder + found.cFileName).c_str()))
            ++removed;
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return removed;
}

} // namespace rte::fs
