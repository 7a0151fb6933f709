#pragma once

// Internal to the engine: where the user's settings live, one file per
// platform (userfolders_win.cpp, userfolders_other.cpp).

#include <QString>

namespace rte {

// The folder that holds the configuration of the user's programs, each in a
// folder of its own: on Windows the roaming application data (so that the
// settings follow the user from machine to machine), elsewhere the
// system's configuration folder (~/.config). Empty where there is none.
QString userSettingsFolder();

} // namespace rte
