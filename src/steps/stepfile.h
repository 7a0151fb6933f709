#pragma once

// Where steps live: one file per step in the folder CODE under the working
// folder, and how a step's file is read.

#include "instruction.h"

#include <string>

enum { STEP_PATH_SIZE = 14 };  // "CODE\01.pavre" and its terminator
enum { NO_STEP_CHECKED = 20 }; // the current step when no item is checked
enum { MAX_STEP_TEXT = 90 };   // bytes of a step file's first line that are played

// Fills path with the file name of step (0 to 20): the template
// "CODE\01.pavre", with this platform's separator, whose characters 5 and 6
// become the tens and units digits of step.
void StepFilePath(int step, char path[STEP_PATH_SIZE]);

// Whether the player takes the text as a return: its second byte is 'R'.
bool IsReturnText(const char* text);

// The item of the step list that a return text (second byte 'R', at least
// four bytes) jumps to: 10 * (text[2] - '0') + (text[3] - '0') - 1, bytes
// taken as signed, with no bound; "#R01" gives 0.
int ReturnItem(const char* text);

// Finishes or undoes an edit of several steps that was cut short (the
// program killed, the machine stopped), so that the program is whole, and
// removes what saves cut short left beside the step files; what another
// panel is still doing is left alone. Called whenever a program is opened,
// at start-up too.
void RemoveInterruptedSaves();

// How reading a step's file went. status is 0 when it was read, or is simply
// not there (missing: a step never recorded); otherwise the engine's status
// (RTE_ERR_NOT_REGULAR_FILE for a FIFO, a device, a folder) and the system's
// reason. longer: the first line goes on past the MAX_STEP_TEXT bytes kept.
struct StepFileRead {
    int status = 0;
    bool missing = false;
    bool longer = false;
    std::string reason;
};

// Reads the first line of step's file (0 to 20) into text: at most
// MAX_STEP_TEXT bytes, unchanged, up to the line feed (a carriage return
// right before it ends the line too) or the first zero byte, which ends the
// text for every purpose; zeros fill the rest of the buffer, so that nothing of an earlier,
// longer text lies past the terminator. A file that cannot be read gives an
// empty text. Never creates, changes or locks the file, opens nothing that
// is not a regular file, and reads a few bytes past those it keeps at most.
StepFileRead ReadStepText(int step, char text[DICT_BUFFER_SIZE]);
