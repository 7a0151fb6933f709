#pragma once

// What each step holds, in a few words, as the step list shows it after the
// step's label (steplist.h) and kestrap-play names each step it plays.

#include "rte/text.h"
#include "steps/stepfile.h"

#include <string>

// The reading of a step's text as ReadStepText left it (terminated; a zero
// byte ends it), decoded as the player takes it:
// - a return (second byte 'R'): "→ 步骤 N", N the step it jumps to, with
//   "（无此步骤）" after a number outside 1 to 20, where the list stays;
// - otherwise the line that is played, up to a carriage return:
//   - nothing, or no file: "空";
//   - moves of the servos, as a board reads the line and its carriage
//     return: each channel's final angle, channel by channel, as
//     "0:120 1:45 …";
//   - any other text: its first 20 characters, "…" when there are more;
//     bytes that are not printable show as "·";
// - a file that is not a plain file, or cannot be read, a short note.
// A line longer than the player sends says so after the reading, and one
// that the limits in force would refuse (motion/guard.h), read by a board
// that has read nothing before, names the channel that breaks them.
Text StepReading(const char* text, const StepFileRead& read);

// A number with a fixed count of decimals and a decimal point whatever the
// system's language.
std::string Decimal(double value, int decimals);
