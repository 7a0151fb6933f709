#pragma once

// A paced move: how the servos go from the angles last sent to a new pose
// without any channel turning faster than a speed limit, in updates that
// leave room on the line. Pure computation; sending is the panel's.

#include "panel/state.h"

#include <vector>

enum { NO_TARGET = -1 }; // a channel the pose leaves where it is

struct ChannelAngle {
    int channel;
    int angle;
};

struct MovePlan {
    // Time between two updates, whole milliseconds; 0 when nothing moves.
    int periodMs = 0;
    // The intermediate updates, one per period from the period after the
    // start on: the frames (channel order) of the channels whose angle
    // changes at that update. The pose's own bytes go out one period after
    // the last of them (or after one period when there are none).
    std::vector<std::vector<ChannelAngle>> updates;
};

// Plans the move of every channel with a target from its angle in from[] to
// its target (NO_TARGET: stays; a target outside 0 to 180 is approached as
// the nearer end of the scale, which the pose's own bytes then give as they
// stand). The channels move together and arrive together, in equal shares;
// the one with the longest way goes at the speed limit, the others slower.
// - At any update no channel has moved more than speed x period degrees
//   since the update before, nor since the start at the first.
// - The update period is chosen from the baud rate: the intermediate frames
//   of all moving channels (five bytes each) take at most four fifths of
//   what the line carries (a tenth of the baud rate in bytes per second),
//   and each update moves the fastest channel a whole number of degrees.
// - speed <= 0, baudRate <= 0 or no channel that moves: periodMs 0, no
//   updates (the pose goes out at once).
MovePlan PlanMove(const int from[CHANNEL_COUNT], const int to[CHANNEL_COUNT], int speed,
                  long baudRate);
