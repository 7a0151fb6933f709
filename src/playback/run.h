#pragma once

// The panel's face of playback: GO/STOP, the run timer and the Step button
// over the run (runner.h), and the panel as the view that playback shows on
// (view.h). The run state shows in the indicator PANEL_GOLED (1 running,
// 0 stopped).

#include "runner.h"

// Makes the panel the playback view and its run timer the run's clock: the
// step list says which step comes now and takes the mark, the text box
// shows each step's text, the notice line the notices, and messages come
// in message boxes.
void ShowPlaybackOnPanel();

// On a commit: GO (when stopped) reads the period, sets it as the run
// timer's interval, enables the timer, relabels the button "S__TOP", lights
// the indicator and dims the run group in its order; STOP (when running)
// disables the timer, relabels the button "__GO", clears the indicator and
// undims the run group in its order. 打开程序… and 运动设置… are dimmed and
// undimmed after the run group, and STOP ends a paced move where it is. No
// step is executed by GO itself. GO also empties the notice line.
int GOCBK(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
// On a run timer tick: one tick of the run (RunTick).
int TIMERMCBK(int panel, int control, int event, void* callbackData, int eventData1,
              int eventData2);
// On a commit of the Step button: the single step (SingleStep).
int StepCBK(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
