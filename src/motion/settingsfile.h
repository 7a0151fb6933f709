#pragma once

// The program's motion settings file, kestrap.ini in the program folder
// (the working folder), beside CODE: reading it, and what to tell the
// operator of it. Reading never waits: what is not a plain file of at most
// 64 KB is not read.

#include "settings.h"

#include <vector>

enum { MOTION_FILE_MAX_BYTES = 64 * 1024 }; // far more than any settings file holds

extern const char kMotionSettingsFile[]; // "kestrap.ini", relative to the program folder

// How reading the file went: the settings it gives (the defaults when it is
// missing or cannot be read), the keys that could not be used (each of which
// keeps its default), and, for a file that is there but cannot be read, why.
struct MotionSettingsRead {
    MotionSettings settings;
    std::vector<SettingsProblem> problems;
    bool unreadable = false;
    Text why; // in the operator's words
};
MotionSettingsRead ReadMotionSettingsFile();

// Reads the file's text alone; false with *why when it is there but cannot
// be read (a missing file reads as empty).
bool ReadMotionSettingsText(std::string* text, Text* why);

// What the operator is told of a reading: that the file cannot be read and
// the defaults are in force, or which keys could not be used; empty when
// there is nothing to tell.
Text MotionSettingsMessage(const MotionSettingsRead& read);

// The file's path as the operator reads it (absolute).
const char* MotionSettingsPath();
