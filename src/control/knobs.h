#pragma once

// The six angle knobs and their repeat timers. Holding the left button on a
// knob (or pressing plain Enter on it) runs the channel's repeat timer; each
// tick sends the channel's frame when the knob's angle differs from the last
// angle any repeat timer sent, unless three frames still wait on the line:
// then a later tick sends the angle the knob has by then. The left-button
// release runs one last tick (which waits only for a stalled line) and stops
// the timer, so the knob's final angle reaches the board.

extern int PreAngle; // the angle of the last frame any repeat timer sent

int Tune0CBK(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int Tune1CBK(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int Tune2CBK(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int Tune3CBK(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int Tune4CBK(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int Tune5CBK(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int Timer0CBK(int panel, int control, int event, void* callbackData, int eventData1,
              int eventData2);
int Timer1CBK(int panel, int control, int event, void* callbackData, int eventData1,
              int eventData2);
int Timer2CBK(int panel, int control, int event, void* callbackData, int eventData1,
              int eventData2);
int Timer3CBK(int panel, int control, int event, void* callbackData, int eventData1,
              int eventData2);
int Timer4CBK(int panel, int control, int event, void* callbackData, int eventData1,
              int eventData2);
int Timer5CBK(int panel, int control, int event, void* callbackData, int eventData1,
              int eventData2);
