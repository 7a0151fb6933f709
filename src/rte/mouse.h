#pragma once

// Extended mouse events for a control (the knobs): from the call on, its
// callback also receives EVENT_LEFT_BUTTON_RELEASED whenever the left button
// is let go anywhere on the control's panel, pressed on the control or not
// (data 1 = y, data 2 = x of the release, relative to the panel; delivered
// once the widget under the pointer has handled the release, and to every
// such control of the panel), EVENT_RIGHT_BUTTON_RELEASED when the right
// button pressed on the control is let go, and
// EVENT_POINTER_MOVED (data 1 = y, data 2 = x, relative to the panel) at most
// once per sampling period while the pointer moves over or drags the
// control. Nothing runs while the pointer is still. Every ordinary event
// still reaches the callback.

#include "status.h"

// samplingPeriod is in seconds. Returns 0, RTE_ERR_BAD_PANEL or
// RTE_ERR_BAD_CONTROL for a panel or control that does not exist, or
// RTE_ERR_BAD_ARGUMENT for a period that is not a positive number.
int EnableExtendedMouseEvents(int panel, int control, double samplingPeriod);
