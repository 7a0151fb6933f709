#pragma once

// Where steps live: one file per step in the folder CODE under the working
// folder, and which step is the current one.

enum { STEP_PATH_SIZE = 14 };  // "CODE\01.pavre" and its terminator
enum { NO_STEP_CHECKED = 20 }; // the current step when no item is checked

// Fills path with the file name of step (0 to 20): the template
// "CODE\01.pavre", with this platform's separator, whose characters 5 and 6
// become the tens and units digits of step.
void StepFilePath(int step, char path[STEP_PATH_SIZE]);

// The lowest checked item of the step list, or NO_STEP_CHECKED.
int CurrentStep();

// Removes what saves cut short (the program killed while writing) left
// beside the step files; a save still going on in another panel is left
// alone. Called once at start-up.
void RemoveInterruptedSaves();
