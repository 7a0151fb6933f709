#pragma once

// Internal to the engine: whether the toolkit will find a display to open,
// asked before it tries, because a toolkit that finds none ends the program.

#include <string>

namespace rte {
// True when the windowing system the toolkit will use answers, or when it
// uses one that needs no display (offscreen, say); otherwise false and *why
// names what is missing ("DISPLAY is not set", "nothing answers at
// DISPLAY=:1"). The connection that asked stays open until
// endDisplayQuestion(): an X server with no other client resets itself when
// that client goes, and a connection made meanwhile, the toolkit's own, fails.
bool displayAnswers(std::string* why);
// Lets go of what displayAnswers kept open, once the toolkit has its own.
void endDisplayQuestion();

// The frame the window manager has put round the shown top-level window
// with this native id, as the manager announces it (_NET_FRAME_EXTENTS on
// X): true and the four widths, or false where it tells nothing.
bool windowFrameExtents(unsigned long long windowId, int* left, int* top, int* right, int* bottom);

// Where the inside of the shown top-level window with this native id is on
// the screen as the X server has it, which the toolkit learns only once the
// window manager says so: true and its top-left corner, or false where the
// windowing system is another.
bool windowPlace(unsigned long long windowId, int* x, int* y);
} // namespace rte
