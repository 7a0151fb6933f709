#pragma once

// Centring all six servos at once.
int AllMCBK(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
