#pragma once

// The instruction text of a step, and generating a motion instruction from
// the knobs.

enum { DICT_BUFFER_SIZE = 100 };
extern char DictBuffer[DICT_BUFFER_SIZE]; // the current instruction text, terminated

int CreatCBK(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
