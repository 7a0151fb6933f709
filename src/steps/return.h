#pragma once

// Composing a return instruction, a jump back to another step.

enum { RETURN_TEXT_LENGTH = 4 };

// On commit: reads the step number n (counted from 1) from the return-step
// control and leaves "#R", 48 + n / 10 and 48 + n % 10 (each kept to its low
// 8 bits) in DictBuffer, the text box's only line. Sends nothing and touches
// no file or list item.
int RutrenCBK(int panel, int control, int event, void* callbackData, int eventData1,
              int eventData2);
