#pragma once

#include "rte/text.h"

// What the operator can do about a serial port the user may not open, which
// depends on how the system grants the right.
Text PermissionHint();
