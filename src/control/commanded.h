#pragma once

// The servos' last commanded angles. Every byte the panel sends to the board
// goes out through here, whatever sends it (a knob, centring, a played step,
// a paced move), and each byte the port takes is read as the board reads it
// (wire/reader.h): so the panel knows, for each channel, the angle the board
// was last sent, and can judge further bytes as the board will read them.
// Under the speed limit, where a servo may lag behind its knob, each knob
// marks that angle beside its needle (ATTR_SENT_VALUE).

#include "wire/reader.h"

#include <vector>

// Writes SendBuffer[0..4] (the low 8 bits of each) to ComPort in order, in
// one write: where the output queue has room for only the first bytes, the
// others are dropped, none retried.
void SendFrame();
// Writes count bytes to ComPort in order, in one write, as SendFrame does.
void SendBytes(const char* bytes, int count);

// The moves the board would make on the bytes if they were sent now, what it
// has read before them included. Sends nothing and changes nothing.
std::vector<wire::Move> MovesIfSent(const char* bytes, int count);

// Whether the channel (0 to 5) has been sent an angle since start.
bool CommandKnown(int channel);
// The angle the channel was last sent; while none is known, the angle its
// knob shows, which is where the panel takes the servo to stand.
int CommandedAngle(int channel);
// Where the servo stands: that angle, brought within the ends of its travel
// (0 to 180), as a servo sent further stops at its end. Moves start here.
int ServoAngle(int channel);
// Takes the knob's angle as the channel's commanded one when none is known,
// so that a move paced from it starts where the knob stood at that moment.
void AssumeKnobCommanded(int channel);

// Forgets every angle, as at start; the knobs mark none.
void ForgetCommandedAngles();
