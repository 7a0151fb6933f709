#pragma once

// Played and centred poses under the speed limit: the servos are taken to
// the pose by intermediate frames, paced by the move timer, and the pose's
// own bytes go out last. One move at a time.

#include "panel/state.h"

#include <functional>

// Takes the servos towards target (an angle for each channel, or NO_TARGET
// for one the pose leaves alone), then runs sendPose, which sends the pose's
// own bytes and shows them on the knobs. Returns the time until sendPose
// runs, in milliseconds: 0 when it has run already.
// - With the speed limit off, the port not open, or no channel to move,
//   sendPose runs at once, before this returns: the bytes are those of an
//   unpaced pose, and nothing else is sent.
// - Otherwise each moving channel's intermediate angles go out as frames of
//   the panel's five-byte form, one update per period of the move timer,
//   each shown on its knob as it goes; sendPose runs one period after the
//   last. A channel starts from the angle it was last sent
//   (control/commanded.h).
// A move under way, and every knob's servo still following its knob, are
// ended first, where they are.
int MoveTo(const int target[CHANNEL_COUNT], std::function<void()> sendPose);

// Ends a move under way where it is: no further frame, and the pose's own
// bytes are not sent. Nothing happens when no move is under way.
void StopMove();

// Stops the servos where they are: ends a move under way and every knob's
// servo still following its knob (control/knobs.h). For STOP, a link taken
// down or lost, and Quit.
void StopMotion();

// The move timer: on a tick, sends the next update of the move.
int MOVETIMERCBK(int panel, int control, int event, void* callbackData, int eventData1,
                 int eventData2);
