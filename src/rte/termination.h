#pragma once

// Requests to end the program from outside (a session logging out, Ctrl+C in
// the terminal that started it, a service manager stopping it): each ends it
// the way the panel's close box does, so the port is closed and the exit code
// is that of a normal end, at any moment: a message box that is up is closed
// first, a request that comes while the program starts ends it as soon as
// its event loop would begin, and one that comes while the program is busy
// and cannot get to it (a call into the system that does not return) ends it
// within a second all the same (within ten while it is still starting, which
// a loaded machine can make slow), with the exit code of a normal end: every
// file the program writes is replaced whole or not at all, so nothing is
// left half written. A second request ends it at once.
// On POSIX systems these are SIGTERM, SIGINT and SIGHUP; on Windows the
// session closes the window itself, and this does nothing.

namespace rte {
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
