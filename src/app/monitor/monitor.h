#pragma once

// The traffic monitor: a window that shows every byte sent on a port and
// every byte taken from one, with time stamps, as text and hex, and the
// bytes per second against what the port's baud rate carries. It only
// watches: nothing waits for it.

#include "rte/status.h"

// Starts recording the traffic and lets Ctrl+M on the panel open the
// monitor window: the first time beside the panel where the screen has
// room, else over the panel clear of the given controls. The panel's own
// controls are not touched.
int EnableTrafficMonitor(int panel, const int* keepVisible = nullptr, int count = 0);
