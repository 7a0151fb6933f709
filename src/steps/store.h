#pragma once

// Saving the instruction text as the current step's file.
int SaveCBK(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
