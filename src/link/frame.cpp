#include "frame.h"

#include "panel/state.h"
#include "rte/rs232.h"

int SendBuffer[10] = {};

void BuildFrame(int channel, int angle) {
    SendBuffer[0] = 0x23;
    SendBuffer[1] = 0x30 + channel;
    SendBuffer[2] = HundredsDigit(angle);
    SendBuffer[3] = TensDigit(angle);
    SendBuffer[4] = UnitsDigit(angle);
}

void WriteFrame() {
    char frame[5];
    for (int i = 0; i < 5; ++i)
        frame[i] = static_cast<char>(SendBuffer[i] & 0xFF);
    ComWrt(ComPort, frame, 5);
}
