#pragma once

// The instruction text of a step.
//
// A step holds one of two texts, both starting with '#' and told apart by the
// character after it: a motion instruction, the six servo frames of channels
// 0 to 5 one after the other (30 characters), or a return instruction, "#R"
// and the two digits of the step to go back to (4 characters).

enum { DICT_BUFFER_SIZE = 100 };
extern char DictBuffer[DICT_BUFFER_SIZE]; // the current instruction text, terminated
