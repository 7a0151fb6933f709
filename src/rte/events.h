#pragma once

// Internal to the engine: turning the toolkit's input events on a loaded
// panel into the engine's events for the control callbacks.

#include "registry.h"

namespace rte {

// Delivers the control's events to its callback from now on: presses,
// releases, pointer moves and keys (with extended mouse events where they
// are enabled), focus changes, and the commit, tick or value change of its
// kind. For a control that has a callback.
void connectControlEvents(int panel, Control& control);

// Makes the panel's close box activate its close control, exactly as
// pressing that control would; without one, the close box does what the
// toolkit does.
void connectCloseBox(const Panel& panel);

} // namespace rte
