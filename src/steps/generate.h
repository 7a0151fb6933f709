#pragma once

// The instruction text of a step, and generating a motion instruction from
// the knobs.
//
// A step holds one of two texts, both starting with '#' and told apart by the
// character after it: a motion instruction, the six servo frames of channels
// 0 to 5 one after the other (30 characters), or a return instruction, "#R"
// and the two digits of the step to go back to (4 characters).

enum { DICT_BUFFER_SIZE = 100 };
extern char DictBuffer[DICT_BUFFER_SIZE]; // the current instruction text, terminated

enum { MOTION_TEXT_LENGTH = 30 };

// On commit: reads the six knobs in channel order, each just before its own
// frame is written, leaves exactly the 30-character motion instruction in
// DictBuffer and makes it the text box's only line. Sends nothing. A knob
// beyond its channel's travel limits writes nothing, with a message.
int CreatCBK(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);

// Empties the instruction: DictBuffer and the text box, as when another
// program is opened, so that nothing of the last one can be saved into it.
void ClearInstruction();
