#pragma once

// Where steps live: one file per step in the folder CODE under the working
// folder, and which step is the current one.

#include "generate.h"

enum { STEP_PATH_SIZE = 14 };  // "CODE\01.pavre" and its terminator
enum { NO_STEP_CHECKED = 20 }; // the current step when no item is checked
enum { MAX_STEP_TEXT = 90 };   // bytes of a step file's first line that are played

// Fills path with the file name of step (0 to 20): the template
// "CODE\01.pavre", with this platform's separator, whose characters 5 and 6
// become the tens and units digits of step.
void StepFilePath(int step, char path[STEP_PATH_SIZE]);

// The lowest checked item of the step list, or NO_STEP_CHECKED.
int CurrentStep();

// What reading a step file found.
enum StepFileState {
    STEP_FILE_READ = 0,   // its first line is the text (which may be empty)
    STEP_FILE_MISSING,    // there is no file: an empty text
    STEP_FILE_NOT_A_FILE, // a FIFO, a device, a folder: not opened, an empty text
    STEP_FILE_UNREADABLE, // the system refused it (GetFileErrorText says why): an empty text
};

// Reads the first line of step's file (0 to 20) into text: at most
// MAX_STEP_TEXT bytes, unchanged (a carriage return before the line feed
// included), then zeros to the end of the buffer, so that nothing of an
// earlier, longer text lies past the terminator. longer, when given, tells
// whether the line goes on past those bytes. Never creates, changes or locks
// the file, never waits on it, and reads at most a few bytes more than it
// keeps, however long the file.
StepFileState ReadStepText(int step, char text[DICT_BUFFER_SIZE], bool* longer = nullptr);
