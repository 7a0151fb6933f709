#pragma once

// The automatic run and the single step.
int GOCBK(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int TIMERMCBK(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int StepCBK(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
