#pragma once

// Internal to the serial layer: devices that live inside the program, with
// no device of the system behind them (ProvideInProcessComPort, rs232.h).

#include "device.h"

#include <functional>
#include <memory>

namespace rte::line {

using InProcessReceiver = std::function<void(const char* bytes, int count)>;

// From now on the path names a device inside the program, which hands
// every byte written to it to receive.
void addInProcessDevice(const QString& path, InProcessReceiver receive);
bool isInProcessDevice(const QString& path);

// Opens the device at path: an in-process one where there is one, else the
// system's (openDevice).
std::unique_ptr<Device> openAnyDevice(const QString& path, const Settings& settings,
                                      OpenFailure* failure);

} // namespace rte::line
