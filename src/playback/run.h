#pragma once

// The automatic run and the single step. The run state lives only in the
// indicator PANEL_GOLED (1 running, 0 stopped).

// On a commit: GO (when stopped) reads the period, sets it as the run
// timer's interval, enables the timer, relabels the button "S__TOP", lights
// the indicator and dims the run group in its order; STOP (when running)
// disables the timer, relabels the button "__GO", clears the indicator and
// undims the run group in its order. 打开程序… and 运动设置… are dimmed and
// undimmed after the run group, and STOP ends a paced move where it is. No
// step is executed by GO itself. GO also empties the notice line.
int GOCBK(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
// On a run timer tick: executes one step. When the bytes of the step before
// are still on their way, the step waits for them instead and is executed as
// soon as they have gone (unless the run has stopped by then); ticks that
// come meanwhile add nothing. The first step of a run that needs the line for
// longer than a period (at 10 bits a byte) says so, once a run, on the
// notice line. The first step of a run that cannot be read is told in a
// message naming its file and why (the run waits while it is up); later ones
// in the same run play as empty steps quietly.
int TIMERMCBK(int panel, int control, int event, void* callbackData, int eventData1,
              int eventData2);
// On a commit of the Step button: executes one step, unless more than
// PRESS_BACKLOG bytes still wait on the line; then nothing changes but the
// notice line, which says why. A step that cannot be read is told each time.
int StepCBK(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);

// Stops an automatic run as STOP does; does nothing when no run is going on.
void StopRun();
