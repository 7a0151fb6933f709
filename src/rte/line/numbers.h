#pragma once

// Internal to the serial layer: the numbers ports go by. A device path gets
// a number the first time it is listed or named and keeps it for the run;
// where the system numbers its ports itself (COMn), that number is used.

#include "rte/text.h"

#include <QString>
#include <functional>

namespace rte::line {

// The number of a device path, giving it a new one when it has none; a
// description given replaces the one kept. named: listed from now on even
// when the system's search does not find it.
int numberFor(const QString& path, const Text& description, bool named);

// The device path of a number, empty when there is none.
QString devicePath(int port);

// From now on the number stands for this path (a device named by the
// caller of OpenComConfig).
void renumber(int port, const QString& path);

// Whether the port is one the program provides (ProvideComPort).
bool isProvided(int port);

// ProvideComPort's work: inUse says whether a number's port is open, since
// the number of an open port is never taken from it.
int provide(int port, const QString& path, const Text& name,
            const std::function<bool(int)>& inUse);

} // namespace rte::line
