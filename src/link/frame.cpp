/*
 * Turns a channel and angle into frame characters: channel 2 at 90 gives #2090.
 */
#include "frame.h"

int SendBuffer[10] = {};

void BuildFrame(int channel, int angle) {
    SendBuffer[0] = 0x23;
    SendBuffer[1] = 0x30 + channel;
    SendBuffer[2] = HundredsDigit(angle);
    SendBuffer[3] = TensDigit(angle);
    SendBuffer[4] = UnitsDigit(angle);
}
