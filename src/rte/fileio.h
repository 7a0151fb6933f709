#pragma once

// Low-level file I/O by handle. Paths are relative to the current working
// directory unless absolute; bytes are written and read unchanged.

#include "status.h"

#include <string>

#ifdef _WIN32
constexpr char kPathSeparator = '\\';
#else
constexpr char kPathSeparator = '/';
#endif

enum { VAL_READ_WRITE = 0, VAL_READ_ONLY = 1, VAL_WRITE_ONLY = 2 }; // mode
enum { VAL_TRUNCATE = 0, VAL_APPEND = 1, VAL_OPEN_AS_IS = 2 };      // action
enum { VAL_BINARY = 0, VAL_ASCII = 1 };                             // type

// Opens a file and returns a handle (> 0), or RTE_ERR_FILE_IO.
// - VAL_READ_ONLY: the file must exist; it is never created.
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
// stored, then a terminating zero (buffer needs maxChars + 1 bytes). The rest
// of a longer line is skipped. In VAL_ASCII files a carriage return right
// before the line feed is dropped as well. Returns the number of bytes
// stored, RTE_ERR_EOF at the end of the file (the buffer then holds an empty
// string), or RTE_ERR_FILE_IO.
int ReadLine(int handle, char* buffer, int maxChars);

// Closes the file. For a file opened for replacing, this is where it is
// written to disk: RTE_ERR_FILE_IO then means the old contents were kept.
int CloseFile(int handle);

// Reads a whole ordinary file of at most maxBytes into *text, without ever
// waiting on the far side of a pipe or a device. Returns the number of bytes
// read; RTE_ERR_NO_FILE when nothing is there (or a link that leads nowhere),
// RTE_ERR_NOT_A_FILE for a folder, pipe or device, RTE_ERR_TOO_LARGE for a
// longer file, RTE_ERR_FILE_IO when the system refuses (GetFileErrorText).
// *text is empty after any failure.
int ReadSmallFile(const char* path, int maxBytes, std::string* text);

// Creates a folder (and any missing parents). 0 when it exists afterwards.
int MakeDir(const char* path);

// The system's reason for the last failing file operation, UTF-8.
const char* GetFileErrorText();
