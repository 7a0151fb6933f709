#pragma once

// What the motion settings in force say of bytes before they are sent,
// judged on the moves a board reads in them (wire/reader.h), never on what
// some other reading of the text would make of it. Pure.

#include "panel/state.h"
#include "plan.h"
#include "wire/reader.h"

#include <vector>

// The first limit that moves break, if any.
struct Breach {
    enum Kind {
        NONE,
        TRAVEL, // a channel sent beyond its travel limits
        SPEED,  // under the speed limit, a channel sent to two angles back to back
    };
    Kind kind = NONE;
    int channel = -1;
    int angle = 0;  // TRAVEL: the angle beyond the limits; SPEED: the later angle
    int before = 0; // SPEED: the angle the same bytes sent the channel to just before

    explicit operator bool() const { return kind != NONE; }
};

// Judges the moves of bytes that go out back to back:
// - TRAVEL: the first move, in order, beyond its channel's travel limits
//   (motion/settings.h); judged first, whatever else the moves do.
// - SPEED (only with the speed limit on): the first move of a channel that
//   an earlier move of the same bytes sent to another angle, as a servo
//   takes them (an angle beyond 180 is the end of its travel): bytes that
//   follow each other on the line would make it jump.
// NONE when every move keeps the limits.
Breach FirstBreach(const std::vector<wire::Move>& moves);

// The angle each channel ends at after the moves (its last move), or
// NO_TARGET for a channel without one.
void FinalAngles(const std::vector<wire::Move>& moves, int angles[CHANNEL_COUNT]);
