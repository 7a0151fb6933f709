#pragma once

// The simulated servo board, for trying the panel without hardware. It runs
// inside the program: its port is listed in the port selector under its
// name, and its window appears when the panel opens that port.
// Call after the engine has started and before the panel is loaded.
// Returns the board's port number, or a negative status where the system
// has no pseudo-terminals (Windows) or refuses one.
int StartSimulatedBoard();

// The simulated board's port number, 0 while there is none.
int SimulatedBoardPort();

// The board's window opens beside this panel where the screen has room, and
// otherwise over the panel's side away from the given controls, which it
// never covers. Until this is called it opens beside the active window.
void PlaceSimulatedBoardBy(int panel, const int* keepVisible, int count);
