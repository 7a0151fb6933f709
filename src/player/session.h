#pragma once

// Playing a program folder's steps with kestrap-play: on a port, or on the
// simulated board, until a request to stop, --steps or --for.

#include "options.h"

// kestrap-play's exit statuses.
enum PlayerExit {
    EXIT_DONE = 0,         // stopped as asked, or --check found nothing
    EXIT_PROBLEMS = 1,     // --check found a problem
    EXIT_USAGE = 2,        // an option that cannot be used
    EXIT_NO_PROGRAM = 3,   // the program folder cannot be used
    EXIT_NO_PORT = 4,      // the port cannot be opened
    EXIT_PORT_LOST = 5,    // the port was lost while playing
    EXIT_STEP_REFUSED = 6, // a step broke a limit: it was not sent
};

// Plays the steps of the working folder's program, the motion settings in
// force, as the panel's GO does at the options' period, from their first
// step. Ends once the step being sent has gone whole (the line drained, a
// paced move stopped where it is), closes the port and returns the exit
// status.
int PlayProgram(const PlayerOptions& options);
