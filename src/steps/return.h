#pragma once

// Composing a return instruction, a jump back to another step.
int RutrenCBK(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
