#pragma once

#include "rte/ui.h"

// Every control callback of the main panel, by the name the form gives it.
extern const CallbackEntry kCallbackTable[];
extern const int kCallbackCount;
