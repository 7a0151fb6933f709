#pragma once

// Checking a program before it moves an arm: what a run of it would meet,
// found by reading its step files under the motion settings in force and
// following the run's own rules (a return jumps, anything else goes on to
// the next step, 20 wraps to 1), as the board would read every byte. Sends
// nothing, moves nothing and changes no file.

#include "rte/text.h"

#include <vector>

// Every problem of the program as the run from start (0 to 19) at period
// seconds on a line of baudRate would meet it, one text each, in step order
// (those of the whole program last): a step that cannot be read; a first
// line longer than is played; a return to an empty or missing step, or to
// none of the list (the run then stays on it); steps that hold something
// and that the run never reaches; the loop the run ends in when no step of
// it turns a servo; a move beyond a travel limit, or a channel turned twice
// in one step under the speed limit, which the run would refuse; a pose the
// period is too short to reach under the speed limit. Empty when there is
// none.
std::vector<Text> CheckProgram(int start, double period, long baudRate);
