#pragma once

// The far side of a test's serial port on POSIX systems: the master side of
// a pseudo-terminal, whose slave side the panel opens.

#include "board/pty.h"

using FarEnd = PseudoTerminal;
