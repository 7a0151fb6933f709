#pragma once

// Generating a motion instruction from the knobs.

#include "instruction.h"

enum { MOTION_TEXT_LENGTH = 30 };

// On commit: reads the six knobs in channel order, each just before its own
// frame is written, leaves exactly the 30-character motion instruction in
// DictBuffer and makes it the text box's only line. Sends nothing. A knob
// beyond its channel's travel limits writes nothing, with a message.
int CreatCBK(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);

// Empties the instruction: DictBuffer and the text box, as when another
// program is opened, so that nothing of the last one can be saved into it.
void ClearInstruction();
