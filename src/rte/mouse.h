#pragma once

// Extended mouse events for a control (the knobs): from the call on, its
// callback also receives EVENT_LEFT_BUTTON_RELEASED and
// EVENT_RIGHT_BUTTON_RELEASED when a button pressed on the control is let go
// (delivered as soon as the control has handled the release), and
// EVENT_POINTER_MOVED (data 1 = y, data 2 = x, relative to the panel) at most
// once per sampling period while the pointer moves over or drags the
// control. Nothing runs while the pointer is still. Every ordinary event
// still reaches the callback.

#include "status.h"

int EnableExtendedMouseEvents(int panel, int control, double samplingPeriod);
