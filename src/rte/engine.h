#pragma once

// Starting the engine and its event loop: with a display for a program of
// panels (InitCVIRTEEx, ui.h), or without one for a program that has none
// (InitEngine), which then needs no windowing system and no widget library:
// timers, serial ports, files and the user's settings work all the same.
// Texts given as Text show in the language set (text.h).

#include "status.h"

// Names the program: name is how it is started (the start of the engine's
// own lines on stderr, its desktop entry, and share/<name>, the installed data
// folder where LoadPanel also looks for a form and the translations are
// found), title how the desktop shows it. Call before the engine starts;
// without it both are the executable's name.
void SetProgramName(const char* name, const char* title);

// Starts the engine without a display. argv is the program's null-terminated
// argument vector; only argv[0] is used. Requests to stop are caught from
// now on (SetStopRequestHandler). Returns 1; when the engine has started
// already, 1 as well.
int InitEngine(char** argv);

// What a request to stop from outside does (Ctrl+C in the terminal that
// started the program, a service manager or a session ending it: SIGINT,
// SIGTERM and SIGHUP on POSIX systems): the handler runs on the event loop's
// thread, at once, a popup's own loop included. The program then has deadlineSeconds to
// end in its own way before it is ended with exit status 0 all the same (it
// may be held up in a call to the system); a second request ends it at once.
// Without a handler a request ends the event loop; a program of panels
// (InitCVIRTEEx) closes them as their close box does, within a second.
void SetStopRequestHandler(void (*handler)(), unsigned deadlineSeconds);

// Dispatches events to the callbacks, one at a time on the calling thread,
// each to its end, until QuitUserInterface; returns the code given to it.
// Returns 0 at once when a request to stop was acted on before it began.
int RunUserInterface();
// Makes RunUserInterface return once the current callback has returned.
int QuitUserInterface(int code);
