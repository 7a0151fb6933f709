#pragma once

// What every part of the panel's logic shares: the main panel's handle, the
// serial port in use, and the six servo channels.

#include "panel/controls.h"

extern int panelHandle; // the main panel, valid from start-up to the end of the event loop
extern int ComPort;     // the port that every byte goes to; set on connect and at quit

// Channel c goes on the wire as the digit '0' + c and owns one angle knob and
// one repeat timer.
struct Channel {
    int channel;
    int wireDigit;
    int knob;
    int timer;
};

enum { CHANNEL_COUNT = 6 };

inline constexpr Channel kChannels[CHANNEL_COUNT] = {
    {0, 0x30, PANEL_ANGLE0, PANEL_TIMER0}, {1, 0x31, PANEL_ANGLE1, PANEL_TIMER1},
    {2, 0x32, PANEL_ANGLE2, PANEL_TIMER2}, {3, 0x33, PANEL_ANGLE3, PANEL_TIMER3},
    {4, 0x34, PANEL_ANGLE4, PANEL_TIMER4}, {5, 0x35, PANEL_ANGLE5, PANEL_TIMER5},
};
