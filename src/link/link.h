#pragma once

// Connecting to and disconnecting from the board, and draining what it sends.

int LinkCBK(int panel, int control, int event, void* callbackData, int eventData1,
            int eventData2);

void comcallback(int portNo, int eventMask, void* callbackData);
