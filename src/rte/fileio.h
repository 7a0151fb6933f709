#pragma once

// Low-level file I/O by handle. Paths are relative to the current working
// directory unless absolute; bytes are written and read unchanged.

#include "status.h"

#ifdef _WIN32
constexpr char kPathSeparator = '\\';
#else
constexpr char kPathSeparator = '/';
#endif

enum { VAL_READ_WRITE = 0, VAL_READ_ONLY = 1, VAL_WRITE_ONLY = 2 }; // mode
enum { VAL_TRUNCATE = 0, VAL_APPEND = 1, VAL_OPEN_AS_IS = 2 };      // action
enum { VAL_BINARY = 0, VAL_ASCII = 1 };                             // type

// Opens a file and returns a handle (> 0), or RTE_ERR_FILE_IO.
// - VAL_READ_ONLY: the file must exist; it is never created. Only a regular
//   file is opened (a link is followed): anything else, a FIFO or a device
//   say, gives RTE_ERR_NOT_REGULAR_FILE without being opened, so opening
//   never waits and never sets a device going.
// - VAL_WRITE_ONLY with VAL_TRUNCATE: the file is replaced whole and atomically
//   when CloseFile succeeds; until then, and if anything fails, the file on
//   disk keeps its old contents. The folder must exist.
// - VAL_READ_WRITE: the file is created when missing; with VAL_OPEN_AS_IS its
//   contents are kept.
// VAL_APPEND is not supported (RTE_ERR_BAD_ARGUMENT).
int OpenFile(const char* path, int mode, int action, int type);

// Writes count bytes; returns count, or RTE_ERR_FILE_IO.
int WriteFile(int handle, const char* buffer, int count);

// Reads one line: at most maxChars bytes up to the line feed, which is not
// stored, then a terminating zero (buffer needs maxChars + 1 bytes). In
// VAL_ASCII files a carriage return right before the line feed is dropped as
// well. A line end right after the maxChars bytes is taken with them; the
// rest of a longer line is left unread (a further ReadLine goes on inside
// it), so that no line, however long, is read further than that. Returns the
// number of bytes stored, RTE_ERR_EOF at the end of the file (the buffer then
// holds an empty string), or RTE_ERR_FILE_IO.
int ReadLine(int handle, char* buffer, int maxChars);

// Closes the file. For a file opened for replacing, this is where it is
// written to disk: RTE_ERR_FILE_IO then means the old contents were kept.
int CloseFile(int handle);

// Creates a folder (and any missing parents). 0 when it exists afterwards.
int MakeDir(const char* path);

// The system's reason for the last failing file operation, UTF-8.
const char* GetFileErrorText();

// What a path names now, a link followed; nothing is opened.
enum { FILE_KIND_NONE = 0, FILE_KIND_REGULAR = 1, FILE_KIND_FOLDER = 2, FILE_KIND_OTHER = 3 };
int GetFileKind(const char* path); // a FILE_KIND_, or RTE_ERR_BAD_ARGUMENT

// The working folder, against which relative paths are resolved. SetDir
// returns 0, or RTE_ERR_FILE_IO (with the reason) and the folder stays.
// GetDir copies the absolute path, terminated, into buffer.
int SetDir(const char* path);
int GetDir(char* buffer, int bufferSize);

// 1 when the folder is a root folder ("/", "C:\"), 0 otherwise.
int IsRootDir(const char* path);
// 0 when the user may create files in the folder; otherwise RTE_ERR_FILE_IO,
// and GetFileErrorText says why (no permission, a read-only disk).
int CheckDirWritable(const char* path);
// The user's documents folder, which need not exist yet.
int GetDocumentsDir(char* buffer, int bufferSize);
