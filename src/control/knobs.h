#pragma once

// The six angle knobs and their repeat timers. Holding the left button on a
// knob (or pressing plain Enter on it) runs the channel's repeat timer; each
// tick sends the channel's frame when the knob's angle differs from the last
// angle sent on that channel, unless three frames still wait on the line:
// then a later tick sends the angle the knob has by then. A left-button
// release, or plain Esc on the knob, runs one last tick (which waits only for
// a stalled line) and stops the timer, so the knob's final angle reaches the
// board. Starting a repeat timer ends a paced move (move.h)
// where it is.
//
// Under the speed limit a knob turned faster than the limit (Home or End
// under keyboard control, a fast drag) is followed by its servo at the
// limit: each tick sends the angle the servo may have reached since the
// last, the knob shows where the hand put it and its second mark where the
// servo was sent (control/commanded.h), and once the knob is let go its
// timer runs on until the two meet. With the limit off the knobs send
// exactly as described above.

#include "panel/state.h"

// The angle last sent on each channel, by channel: by its repeat timer, by
// centring, a played step or a paced move. 0 until something is sent on the
// channel.
extern int PreAngle[CHANNEL_COUNT];

// Shows on the channel's knob an angle that goes to the board by other means
// than its repeat timer (centring, a played step) and records it as the last
// angle sent on that channel, so that the timer does not send it again.
// A channel outside 0 to 5 is ignored.
void SetKnobToSentAngle(int channel, int angle);

// Ends the following of every knob let go before its servo got there: the
// servos stop where they were last sent.
void EndKnobFollows();

// Makes the knobs the servos' display (control/commanded.h): each shows
// the angle a played step, a centring or a move's update took its servo
// to, and under the speed limit marks every angle its servo was sent; a
// servo never sent an angle stands where its knob stands. Moves and STOP
// end the knobs' following (EndKnobFollows).
void ShowServosOnKnobs();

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
