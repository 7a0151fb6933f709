#pragma once

// The automatic run and the single step.
int GOCBK(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int TIMERMCBK(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int StepCBK(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);

// Stops an automatic run as STOP does; does nothing when no run is going on.
void StopRun();
