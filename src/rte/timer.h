#pragma once

// Timers of the engine's own, for a program without a panel (a panel's
// timers are its timer controls, ui.h). While started a timer ticks every
// interval, the first tick one interval after it was started, from the
// precise timer the system offers; ticks that fall due while a callback
// runs are dropped, and the ticks after it keep to the times set when it was
// started. Each tick calls the timer's callback on the thread of the event
// loop, as a callback of its own. All of them must be called on that thread.

#include "status.h"

using TimerCallbackPtr = void (*)(int timer, void* callbackData);

// A new timer, stopped. Returns its handle (> 0), or RTE_ERR_NOT_INITIALIZED
// before the engine has started.
int NewTimer(TimerCallbackPtr callback, void* callbackData);
// Starts the timer at the interval (seconds; less than a millisecond ticks
// every millisecond), counting from now also when it runs already.
int StartTimer(int timer, double seconds);
int StopTimer(int timer);
int DiscardTimer(int timer);
// Each returns 0, or RTE_ERR_BAD_HANDLE for a timer that does not exist.
