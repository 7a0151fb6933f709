#pragma once

// Requests to end the program from outside (a session logging out, Ctrl+C in
// the terminal that started it): each ends it the way the panel's close box
// does, so the port is closed and the exit code is that of a normal end, at
// any moment: a message box that is up is closed first. The request waits
// for the event loop if it comes before it runs.
// On POSIX systems these are SIGTERM, SIGINT and SIGHUP; on Windows the
// session closes the window itself, and this does nothing.

namespace rte {
void installTerminationRequests();
}
