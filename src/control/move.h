#pragma once

// Played and centred poses under the speed limit: the servos are taken to
// the pose by intermediate frames, paced by the move's clock, and the pose's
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
//   the panel's five-byte form, one update per period of the move's clock,
//   each shown on the servo display as it goes (control/commanded.h);
//   sendPose runs one period after the
//   last. A channel starts from the angle it was last sent
//   (control/commanded.h).
// A move under way, and every knob's servo still following its knob, are
// ended first, where they are.
int MoveTo(const int target[CHANNEL_COUNT], std::function<void()> sendPose);

// Ends a move under way where it is: no further frame, and the pose's own
// bytes are not sent. Nothing happens when no move is under way.
void StopMove();

// Whether a move is under way.
bool MoveUnderWay();

// Stops the servos where they are: ends a move under way and whatever else
// moves them on its own (the panel's knobs that follow at the speed limit).
// For STOP, a link taken down or lost, and Quit.
void StopMotion();

// The timer that paces a move: the panel's move timer, or one of the
// engine's own for a program without a panel. start(seconds) sets its
// interval and starts its count from now (the first tick one interval
// later), also when it runs already; stop ends its ticks. Each tick calls
// MoveTick. Without a clock nothing can be paced: poses go out at once.
struct MoveClock {
    void (*start)(double seconds) = nullptr;
    void (*stop)() = nullptr;
};
void SetMoveClock(const MoveClock& clock);

// What else moves the servos on its own, ended by StopMotion and whenever a
// move starts; null for nothing.
void SetOtherMotionStop(void (*stop)());

// A tick of the move's clock: sends the next update of the move.
void MoveTick();
