#pragma once

// What the panel keeps between runs in the user's settings: the port (by its
// device), the baud rate, the period, the window's place and size, and the
// program folders used last.

#include <string>
#include <vector>

// Puts the kept port, baud rate, period and window geometry on the panel;
// called once the panel is loaded, before it is shown. A kept port whose
// device is not there now leaves the simulated board chosen (when there is
// one); a value the panel does not offer is left as the form has it.
void RestoreSettings();

// Keeps the panel's port, baud rate, period and window geometry; called when
// the panel quits. The simulated board is kept as no port at all: it is the
// default, and its device is a new one each run.
void KeepSettings();

// Keeps one value in the user's settings. Where they cannot be kept (their
// file locked or in the way), the panel says so once on its notice line.
void KeepUserSetting(const char* key, const std::string& value);

enum { RECENT_PROGRAMS = 6 };
// The program folders used, the last one first, at most RECENT_PROGRAMS.
std::vector<std::string> RecentPrograms();
// Puts folder first among the recent program folders.
void RememberProgram(const std::string& folder);
