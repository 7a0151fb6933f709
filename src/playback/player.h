#pragma once

// Executing one recorded step: reading it, showing it, and either jumping to
// the step it names or moving the knobs its frames name and sending it to
// the board.

#include "steps/stepfile.h"

#include <string>
#include <vector>

// A frame of a step text that moves a knob when the step is played.
struct AppliedFrame {
    int channel;
    int angle;
    int at; // the offset of the byte at which it took effect
};

// The groups of the first length bytes of text that take effect, in the
// order in which they do: '#', channel digits, 'P', angle digits, closed by
// the next '#' or by a byte that is neither '#', 'P' nor a digit. The channel
// may be any number; only 0 to 5 name a knob. Pure: touches nothing else.
// - '#' closes an open frame that has seen a 'P', then opens a new one with
//   channel 0 (the angle, and a 'P' seen outside a frame, carry over).
// - 'P' (upper case only) starts the angle at 0, inside a frame or not.
// - A digit adds to the angle after a 'P', to the channel before it, and is
//   ignored outside a frame.
// - Any other byte (lower-case 'p', spaces, bytes 0x80 and above, a zero
//   byte) closes an open frame that has seen a 'P'.
// Channel and angle have any number of digits and are kept modulo 2^32: each
// reads as the 32-bit two's complement value of its low 32 bits, so
// "4294967386" gives 90 and "2147483648" gives -2147483648.
std::vector<AppliedFrame> ParseFrames(const char* text, int length);

// The servo frames of the panel's own form in the first length bytes of
// text: '#', a channel digit and three angle digits, as generation writes
// them and centring sends them. A frame takes effect at its last digit,
// whatever follows, as the board reads it: "#01234" is channel 0 at 123.
// Channels 6 to 9 are listed too; they name no knob. Pure.
std::vector<AppliedFrame> ParseServoFrames(const char* text, int length);

// Both kinds together, in the order in which they take effect. Pure.
std::vector<AppliedFrame> PlayedFrames(const char* text, int length);

// Why a step file could not be read: status is 0 when it was read, or was
// simply not there (a step never recorded); otherwise the engine's status
// (RTE_ERR_NOT_REGULAR_FILE for a FIFO, a device, a folder) and the system's
// reason.
struct StepReadFault {
    int status = 0;
    char path[STEP_PATH_SIZE] = {};
    std::string reason;
};

// Executes the current step (the lowest checked item of the step list, or
// step 20 when none is checked):
// 1. Reads the first line of its file, at most 90 bytes, unchanged, into
//    DictBuffer, and shows it in the text box. The line ends at a line feed,
//    or at a carriage return and line feed together, neither of which is
//    kept; a zero byte ends the text. A missing, empty or unreadable file
//    gives an empty text; the file is never created, and nothing that is
//    not a regular file is opened.
// 2. A text whose second byte is 'R' is a return: the item that its two
//    digits name (counted from 1) becomes highlighted and checked; an item
//    outside the list changes nothing. Nothing is sent and no knob moves.
// 3. Otherwise, when the text is not empty: the text box's first line is
//    parsed, the knobs of channels 0 to 5 named by its frames of either
//    kind are set and each angle recorded as the last sent on its channel
//    (all before anything is sent), and that line and a carriage return
//    are written to ComPort in one write; DictBuffer then holds the
//    carriage return after the text. Either way the next item (19 wraps to 0) becomes
//    highlighted and checked. Under the speed limit the knobs and the bytes
//    follow a paced move instead (control/move.h), which a later step ends
//    where it has got to.
// 4. A text with a frame that takes a channel past its travel limits sends
//    nothing and moves no knob: a run stops, one message names the step,
//    the channel and the angle, and the check mark stays on the step.
// Says nothing itself about the file: returns why it could not be read, for
// the caller to tell. Failures of the port or the panel pass silently.
StepReadFault StepByStep();

// The bytes the last StepByStep sent or, under the speed limit, sends at the
// end of its move: its line and the carriage return; 0 for a return, an
// empty step, a step refused by the travel limits, or before any step.
int LastStepBytes();
