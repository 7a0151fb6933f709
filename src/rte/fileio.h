#pragma once

// Low-level file I/O by handle. Paths are relative to the current working
// directory unless absolute; bytes are written and read unchanged. No call
// ever waits on what a path names: only regular files are opened, and a
// read takes what the caller can use, not the whole file.

#include "status.h"

#include <cstdint>
#include <string>
#include <vector>

// The character that joins a folder and a name: '/', or '\\' on Windows.
extern const char kPathSeparator;

enum { VAL_READ_WRITE = 0, VAL_READ_ONLY = 1, VAL_WRITE_ONLY = 2 }; // mode
enum { VAL_TRUNCATE = 0, VAL_APPEND = 1, VAL_OPEN_AS_IS = 2 };      // action
enum { VAL_BINARY = 0, VAL_ASCII = 1 };                             // type

// Opens a file and returns a handle (> 0), or a status:
// - RTE_ERR_NOT_REGULAR_FILE: the path (or what a link there names) is a
//   FIFO, a device, a folder or a socket. Nothing was opened, so nothing
//   waited on it or acted on it.
// - RTE_ERR_NO_SUCH_FILE: the file, or a folder on its path, does not exist
//   (a link whose file is missing included).
// - RTE_ERR_FILE_IO: the system refused (no permission, not a folder, ...).
// GetFileErrorText() then says why. By mode:
// - VAL_READ_ONLY: the file must exist; it is never created.
// - VAL_WRITE_ONLY with VAL_TRUNCATE: the file is replaced whole and atomically
//   when CloseFile succeeds; until then, and if anything fails, the file on
//   disk keeps its old contents. A link at the path is replaced by the new
//   file; the file it names is never written, nor created when missing. The
//   new contents are kept meanwhile in "<path>.saving-XXXXXX" beside the
//   file (see RemoveInterruptedWrites). The folder must exist.
// - VAL_READ_WRITE: the file is created when missing (never through a link
//   whose file is missing); with VAL_OPEN_AS_IS its contents are kept.
// VAL_APPEND is not supported (RTE_ERR_BAD_ARGUMENT). Files are always
// binary: VAL_ASCII changes only how ReadLine treats a carriage return.
int OpenFile(const char* path, int mode, int action, int type);

// Writes count bytes; returns count, or a negative status. After a failed
// write a file being replaced is not replaced at all.
int WriteFile(int handle, const char* buffer, int count);

// Reads one line: at most maxChars bytes up to the line feed, which is not
// stored, then a terminating zero (buffer needs maxChars + 1 bytes); the
// rest of the buffer is either left as it was or zeroed. Zero bytes in the
// line are stored like any other; the result counts them. In
// VAL_ASCII files a carriage return right before the line feed is dropped as
// well. Returns the number of bytes stored, RTE_ERR_EOF at the end of the file
// (the buffer then holds an empty string), or a negative status.
// It reads at most maxChars + 1 bytes from the file, the one more to see
// where the line ends. The rest of a longer line is skipped by the next call
// on the same handle, which reads through it to the line feed; a caller that
// reads one line never pays for the rest of the file.
int ReadLine(int handle, char* buffer, int maxChars);

// What a file was when it was opened, to tell later by one look at its path
// (no opening, no reading) that its contents are still those read then.
// Trusted only where any later change of the file must change it: a file
// system on this machine whose times tell changes apart, and a file whose
// last change lies further back than those times can blur.
struct FileStamp {
    bool trusted = false;
    std::uint64_t device = 0, inode = 0, mode = 0, owner = 0, group = 0, links = 0;
    std::int64_t size = 0, modifiedNs = 0, changedNs = 0;
};
// Taken before the file is read, so that a change during the read shows.
FileStamp GetFileStamp(int handle);
// Whether the file at path is the stamped one, unchanged since; false for a
// stamp that is not trusted, or a path that no longer names that file.
bool FileUnchangedSince(const char* path, const FileStamp& stamp);

// Closes the file. For a file opened for replacing, this is where it is
// written to disk: RTE_ERR_FILE_IO then means the old contents were kept.
int CloseFile(int handle);

// Reads a whole regular file of at most maxBytes into *text, opened as
// OpenFile opens one for reading (so never waiting on a pipe or a device).
// Returns the number of bytes read, or OpenFile's statuses,
// RTE_ERR_TOO_LARGE for a longer file (of which at most maxBytes + 1 bytes
// are read), or RTE_ERR_FILE_IO when a read fails (GetFileErrorText says
// why). *text is empty after any failure.
int ReadSmallFile(const char* path, int maxBytes, std::string* text);

// Creates a folder (and any missing parents). 0 when it exists afterwards.
int MakeDir(const char* path);

// Removes what replacing writes of path left when their program ended
// before CloseFile (killed, or the machine went down): the "<path>.saving-XXXXXX"
// files beside it. Those of a write still going on, in this program or
// another, are left alone. Returns how many were removed.
int RemoveInterruptedWrites(const char* path);

// Changing several files of a folder all at once.
//
// One file of the change, by its name in the folder (no separator): either
// gone afterwards (nothing happens when it is missing), or holding exactly
// bytes.
struct FolderFileChange {
    std::string name;
    bool remove = false;
    std::string bytes;
};

// Makes every change to the folder's files, or none: whatever fails, and
// wherever the program is killed or the machine stops, the folder is either
// whole as it was or whole as it is afterwards (once RecoverFolderChange has
// run, at the next start). Every other entry of the folder stays as it is
// (a file that no change names keeps its contents, permissions and links).
// A folder that is missing is made. The new folder is built beside the old
// one, as "<folder>.new-XXXXXX", and takes its place in one step; nothing
// of it is left after a return. Fails with RTE_ERR_FILE_IO (and
// GetFileErrorText's reason) when a folder inside the folder, which cannot
// be carried over, or anything else stands in the way; RTE_ERR_BAD_ARGUMENT
// for an empty, repeated or not plain name.
int ChangeFolderFiles(const char* folder, const std::vector<FolderFileChange>& changes);

// Finishes or undoes what a ChangeFolderFiles left when its program ended
// before it returned (killed, or the machine went down): the folder is then
// whole, old or new, and nothing of the change is left beside it. What a
// change still going on in a living program is using is left alone.
// Returns how many leftovers it dealt with.
int RecoverFolderChange(const char* folder);

// The system's reason for the last failing file operation, UTF-8.
const char* GetFileErrorText();

// What a path names now, a link followed; nothing is opened.
enum { FILE_KIND_NONE = 0, FILE_KIND_REGULAR = 1, FILE_KIND_FOLDER = 2, FILE_KIND_OTHER = 3 };
int GetFileKind(const char* path); // a FILE_KIND_, or RTE_ERR_BAD_ARGUMENT

// The working folder, against which relative paths are resolved. SetDir
// returns 0, or RTE_ERR_FILE_IO (with the system's reason) and the folder
// stays. GetDir gives its absolute path, or RTE_ERR_FILE_IO when it has none
// (it has been removed); the buffer form copies it, terminated. Paths are
// bytes, whatever the names hold, and may be longer than the system's calls
// take (a folder deep enough): SetDir and GetFileKind then reach them one
// folder at a time.
int SetDir(const char* path);
int GetDir(std::string* folder);
int GetDir(char* buffer, int bufferSize);

// A path as text to show: UTF-8, from the system's encoding for file names
// that every call here takes (the same on Linux; the ANSI code page on
// Windows, where a folder's name may hold characters of any language). A
// byte that is not part of a character, as a name made on another system
// may hold, shows as U+FFFD, the replacement character: the text is only
// for showing, never for finding the file again.
int FilePathToUtf8(const char* path, std::string* text);
int FilePathToUtf8(const char* path, char* buffer, int bufferSize);

// 1 when the folder is a root folder ("/", "C:\\"), 0 otherwise.
int IsRootDir(const char* path);
// 1 when the folder is the one the running program's own file is in (where
// a double-click on it starts it on Windows), 0 otherwise.
int IsProgramDir(const char* path);
// 0 when the user may create files in the folder; otherwise RTE_ERR_FILE_IO,
// and GetFileErrorText says why (no permission, a read-only disk).
int CheckDirWritable(const char* path);
