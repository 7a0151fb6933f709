#pragma once

// Executing one recorded step: reading it, showing it, and either jumping to
// the step it names or, once it is judged within the limits, sending it to
// the board and showing what the board was sent. What it shows and asks
// goes through the playback view (view.h) and the servo display
// (control/commanded.h): the panel's, or kestrap-play's.

#include "steps/stepfile.h"

#include <string>

// Why a step file could not be read: status is 0 when it was read, or was
// simply not there (a step never recorded); otherwise the engine's status
// (RTE_ERR_NOT_REGULAR_FILE for a FIFO, a device, a folder) and the system's
// reason.
struct StepReadFault {
    int status = 0;
    char path[STEP_PATH_SIZE] = {};
    std::string reason;
};

// Executes the current step (the view's: on the panel the lowest checked
// item of the step list, or step 20 when none is checked):
// 1. Reads the first line of its file, at most 90 bytes, unchanged, into
//    DictBuffer, and shows it (the panel: in the text box). The line ends at a line feed,
//    or at a carriage return and line feed together, neither of which is
//    kept; a zero byte ends the text. A missing, empty or unreadable file
//    gives an empty text; the file is never created, and nothing that is
//    not a regular file is opened.
// 2. A text whose second byte is 'R' is a return: the item that its two
//    digits name (counted from 1) is marked next (on the panel highlighted
//    and checked); an item outside the list changes nothing. Nothing is
//    sent and no knob moves.
// 3. Otherwise, when the text is not empty: its first line (up to a
//    carriage return or line feed, as a text box shows it) is written to
//    ComPort with a carriage return after it, in one write, and DictBuffer
//    then holds the carriage return after the text; then the servo display shows the angle each
//    channel was last sent (control/commanded.h), as the board read the
//    bytes (every knob shows it, and records it as the last sent on its
//    channel). Either way the next item (19 wraps to 0) is marked. Under
//    the speed limit the servos first glide to the angles the board will
//    read last in the line, the knobs following (control/move.h); a later
//    step ends the glide where it has got to, and the line is then not sent.
// 4. A line that, as the board reads it after what it was sent before,
//    takes a channel past its travel limits, or under the speed limit sends
//    one channel to two angles (motion/guard.h), sends nothing and moves no
//    knob: a run stops, one message names the step, the channel and the
//    angle, and the mark stays on the step.
// The view is told of the step once it has been executed. Without a view
// nothing happens.
// Says nothing itself about the file: returns why it could not be read, for
// the caller to tell. Failures of the port or the panel pass silently.
StepReadFault StepByStep();

// The bytes the last StepByStep sent or, under the speed limit, sends at the
// end of its move: its line and the carriage return; 0 for a return, an
// empty step, a step refused by the travel limits, or before any step.
int LastStepBytes();
// How long the last StepByStep's paced move takes until the step's own
// bytes go, in milliseconds: 0 when they went at once, or nothing was sent.
int LastStepMoveMs();
