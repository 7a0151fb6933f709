#pragma once

// Internal to the engine: popups when the program is asked to stop.

namespace rte {
// Closes the message box that is up, if any, and makes every later
// MessagePopup return at once: the program is ending, and no one is left to
// read a box or to close it.
void endPopups();
} // namespace rte
