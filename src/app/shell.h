#pragma once

// Start-up, panel set-up and quitting.

// Turns on the knobs' extended mouse events, clears away what saves that
// were cut short left, forgets what the board was sent (nothing yet) and
// reads the program's motion settings; called once,
// after the panel is shown and before the event loop starts.
void init();

// On commit: keeps the panel's settings for the next run, closes the port
// and ends the event loop.
int QUITCBK(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
