#pragma once

// Internal to the engine: the program's name (SetProgramName, engine.h).

namespace rte {
// The program's name as SetProgramName gave it (or its executable's name):
// its installed data folder is share/<name>.
const char* programFolderName();
// How the desktop shows it (UTF-8): SetProgramName's title, or its name.
const char* programTitle();
// Takes the program's name from argv[0] where SetProgramName gave none;
// returns what stands for the program's start (argv[0], or a name of its
// own when there is none).
char* nameProgram(char** argv);
} // namespace rte
