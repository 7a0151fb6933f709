// Elsewhere the desktop is always there for a program started from it.

#include "display.h"

bool rte::displayAnswers(std::string*) { return true; }

void rte::endDisplayQuestion() {}

// The toolkit's own idea of the frame serves there.
bool rte::windowFrameExtents(unsigned long long, int*, int*, int*, int*) { return false; }

bool rte::windowPlace(unsigned long long, int*, int*) { return false; }
