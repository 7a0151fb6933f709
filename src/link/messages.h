#pragma once

// What the operator is told of the serial port, in the panel's words.

#include "rte/text.h"

#include <string>

// A device path as a message shows it: whole, unless it is too long to
// read, when its start and end stand for it.
Text ShownDevicePath(const std::string& path);

// Why the last opening of the port failed: the device, the system's reason
// where it gives one, and what the operator can do about it; for a port
// that names no device, that none was chosen.
Text OpenFailureMessage(int port);

// Why an open port was lost (ComLoss, rte/rs232.h), in the operator's words.
Text LossReason(int why, const char* systemText);
