#pragma once

// The engine is called from the user-interface thread only: its panels,
// controls, timers, ports and callbacks belong to that thread. Debug builds
// stop at a call from any other thread.

namespace rte {
void assertUserInterfaceThread();
}
