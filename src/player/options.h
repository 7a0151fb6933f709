#pragma once

// kestrap-play's command line:
//   kestrap-play [--port DEVICE] [--baud RATE] [--period SECONDS] [--from STEP]
//                [--steps N | --for SECONDS] [--simulate] [--check] [--quiet]
//                [PROGRAM_FOLDER]
// Every option also takes its value as --option=VALUE.

#include "rte/text.h"

#include <string>

enum { DEFAULT_BAUD = 9600 };

struct PlayerOptions {
    std::string port; // the device; empty for none given
    long baud = DEFAULT_BAUD;
    double period = 1.0;      // seconds, as the panel's period field holds it (hundredths)
    int from = 0;             // the first step, 0 to 19
    long steps = 0;           // steps to execute, a jump counting as one; 0 for no bound
    double seconds = 0;       // how long to play; 0 for no bound
    bool simulate = false;    // plays against the simulated board instead of a port
    bool check = false;       // plays nothing: lists the program's problems
    bool quiet = false;       // no line per step
    std::string folder = "."; // the program folder
};

enum class ParseResult { RUN, HELP, ERROR };

// Reads the arguments (argv[1] to argv[argc - 1]). ERROR with *error for an
// option not known, a value missing or out of range, --steps with --for, a
// second folder, or a play without a port or --simulate.
ParseResult ParsePlayerOptions(int argc, char** argv, PlayerOptions* options, Text* error);

// What --help prints.
Text PlayerUsage();
