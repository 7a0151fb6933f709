// On Windows a session that ends closes the panel's window, which is the
// close box's work already: there is nothing more to install.

#include "termination.h"

namespace rte {
void installTerminationRequests() {}
void watchTerminationRequests() {}
bool terminationRequested() { return false; }
void terminationLoopEnded() {}
} // namespace rte
