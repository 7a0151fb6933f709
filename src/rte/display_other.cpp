// Elsewhere the desktop is always there for a program started from it.

#include "display.h"

bool rte::displayAnswers(std::string*) { return true; }

void rte::endDisplayQuestion() {}
