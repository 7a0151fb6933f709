#pragma once

// The user's own settings, kept between runs: text values by key, in the
// toolkit's settings store for the user (a small file named after the
// program, on Linux $XDG_CONFIG_HOME/<Title>/<title>.ini, ~/.config by
// default, where the title is what SetProgramName gives). Values are
// texts in the system's encoding for file names (UTF-8 on Linux), so a
// folder's path is kept as it stands.
//
// A store that is not a plain file of a sane size (a FIFO, a device, a
// file of megabytes) is set aside: nothing is read from it and nothing is
// written to it, so start-up never waits on it.

#include "status.h"

// Copies the value kept under key, terminated, into buffer. Returns 1 when
// there is one, 0 when there is none and RTE_ERR_BUFFER_TOO_SMALL when it
// does not fit; the buffer then holds an empty text.
int GetUserSetting(const char* key, char* buffer, int bufferSize);

// Keeps the value under key, on disk at once. Returns 0, or RTE_ERR_FILE_IO
// when it cannot be written (the store set aside, a read-only folder).
int SetUserSetting(const char* key, const char* value);
int RemoveUserSetting(const char* key); // 0 whether or not there was one

// Uses the store in the given file instead of the user's (tests); an empty
// path goes back to the user's. Nothing is read until a value is asked for.
int SetUserSettingsFile(const char* path);

// The user's documents folder (the system's file name encoding), which need
// not exist yet.
int GetDocumentsDir(char* buffer, int bufferSize);
