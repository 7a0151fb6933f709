#pragma once

// Requests to end the program from outside (a session logging out, Ctrl+C in
// the terminal that started it, a service manager stopping it): each runs
// the program's handler (SetStopRequestHandler, engine.h; for a program of
// panels, their close box: a message box that is up is closed first), so
// the port is closed and the exit code is that of a normal end, at any
// moment: a request that comes while the program starts ends it as soon as
// its event loop would begin, and one that comes while the program is busy
// and cannot get to it (a call into the system that does not return) ends it
// within the handler's deadline all the same (within ten seconds while it is
// still starting, which a loaded machine can make slow), with the exit code
// of a normal end: every file the program writes is replaced whole or not at
// all, so nothing is left half written. A second request ends it at once.
// On POSIX systems these are SIGTERM, SIGINT and SIGHUP; on Windows Ctrl+C,
// Ctrl+Break and the closing of a console program's console (a program of
// windows has none: the session closes its windows, as the close box does).

namespace rte {
// The program's handler, or none (the event loop ends), and its deadline.
void (*stopRequestHandler())();
unsigned stopRequestDeadline();
// Catches the requests from now on: called first, before the toolkit starts.
void installTerminationRequests();
// Hands them to the event loop from now on: called once the toolkit has started.
void watchTerminationRequests();
// Whether a request has been acted on already, before the event loop ran:
// the loop then has nothing to wait for.
bool terminationRequested();
// The event loop has returned: a request acted on needs no deadline any more.
void terminationLoopEnded();
} // namespace rte
