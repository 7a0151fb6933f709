#pragma once

// The user's own settings, kept between runs: values by key
// ("section/name"), in a small text file for the user named after the
// program (on Linux $XDG_CONFIG_HOME/<Title>/<title>.ini, ~/.config by
// default, where the title is what SetProgramName gives), in the format of
// the toolkit's INI files. A value is kept byte for byte: a folder's path
// comes back exactly, whatever bytes its name holds (a byte that is not part
// of UTF-8 text is written \xHH in the file).
//
// Nothing here ever waits. A store that is not a plain file of at most
// 64 KiB (a FIFO, a device, a huge file) is neither read nor written. A
// write takes the store's lock, the file <store>.lock, at once or not at all
// (another program holding it, a folder or anything else in its place); a
// lock left by a program that has ended is taken over. A store that cannot
// be read, locked or written is skipped: the call fails, one line on
// standard error says why (once for the same problem), and
// GetUserSettingsProblem tells the caller.

#include "status.h"

#include <string>

// The value kept under key, in *value. Returns 1 when there is one, 0 when
// there is none (*value is then empty).
int GetUserSetting(const char* key, std::string* value);
// As above, copied terminated into buffer; RTE_ERR_BUFFER_TOO_SMALL when it
// does not fit (the buffer then holds an empty text).
int GetUserSetting(const char* key, char* buffer, int bufferSize);

// Keeps the value under key, on disk at once. Returns 0, or the status of
// the skipped store: RTE_ERR_LOCKED, RTE_ERR_NOT_REGULAR_FILE,
// RTE_ERR_TOO_LARGE or RTE_ERR_FILE_IO.
int SetUserSetting(const char* key, const char* value);
int RemoveUserSetting(const char* key); // as SetUserSetting; 0 when there was none

// Why the last read or write of the store was skipped: its status (RTE_OK
// when it went well), the file concerned (the store or its lock) and the
// system's reason (UTF-8; empty for RTE_ERR_LOCKED and RTE_ERR_TOO_LARGE).
int GetUserSettingsProblem(std::string* file, std::string* reason);

// Uses the store in the given file instead of the user's (tests); an empty
// path goes back to the user's. Nothing is read until a value is asked for.
int SetUserSettingsFile(const char* path);

// The user's documents folder (the system's file name encoding), which need
// not exist yet.
int GetDocumentsDir(std::string* folder);
