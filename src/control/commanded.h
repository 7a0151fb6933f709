#pragma once

// The servos' last commanded angles. Every byte the panel sends to the board
// goes out through here, whatever sends it (a knob, centring, a played step,
// a paced move), and each byte the port takes is read as the board reads it
// (wire/reader.h): so the panel knows, for each channel, the angle the board
// was last sent, and can judge further bytes as the board will read them.
// What it knows is shown by whichever front end registers a display: the
// panel's knobs, or nothing at all for a program without a panel.

#include "wire/reader.h"

#include <vector>

// Writes SendBuffer[0..4] (the low 8 bits of each) to ComPort in order, in
// one write: where the output queue has room for only the first bytes, the
// others are dropped, none retried. Inside a callback the frames it sends go
// to the device together when it returns (a centring's six, a move's update).
void SendFrame();
// Writes count bytes to ComPort in order, in one write, as SendFrame does,
// but handed to the device at once, with the frames sent before them: a
// played step's line is on its way before its callback goes on to show it.
void SendBytes(const char* bytes, int count);

// The moves the board would make on the bytes if they were sent now, what it
// has read before them included. Sends nothing and changes nothing.
std::vector<wire::Move> MovesIfSent(const char* bytes, int count);

// Whether the channel (0 to 5) has been sent an angle since start.
bool CommandKnown(int channel);
// The angle the channel was last sent; while none is known, where the
// display takes the servo to stand (the panel: its knob).
int CommandedAngle(int channel);
// Where the servo stands: that angle, brought within the ends of its travel
// (0 to 180), as a servo sent further stops at its end. Moves start here.
int ServoAngle(int channel);
// Takes where the servo is taken to stand as the channel's commanded angle
// when none is known, so that a move paced from it starts where the knob
// stood at that moment.
void AssumeKnobCommanded(int channel);

// Forgets every angle, as at start; the display shows none.
void ForgetCommandedAngles();

// Where a servo that was never sent an angle is taken to stand, without a
// display that says otherwise: the centre, where a servo stands after
// power-up and where the panel's knobs start.
enum { SERVO_START_ANGLE = 90 };

// What a front end shows of the servos. Each function may be null (nothing
// is shown); the panel's knobs implement all of them.
struct ServoDisplay {
    // Every angle the board was sent on the channel, whatever sent it.
    void (*sent)(int channel, int angle) = nullptr;
    // Nothing sent is known any more.
    void (*forgotten)() = nullptr;
    // A played step, a centring or a move's update has taken the channel's
    // servo to the angle: what the panel shows on the knob, and takes as
    // the knob's own last angle sent.
    void (*reached)(int channel, int angle) = nullptr;
    // Where the channel's servo is taken to stand while it has not been sent
    // an angle (SERVO_START_ANGLE without this).
    int (*standing)(int channel) = nullptr;
};
void SetServoDisplay(const ServoDisplay& display);
// Tells the display that the channel's servo was taken to the angle (its
// "reached"); a channel outside 0 to 5 is ignored.
void ShowServoReached(int channel, int angle);
