#include "centre.h"

#include "app/panel/state.h"
#include "knobs.h"
#include "link/backlog.h"
#include "link/frame.h"
#include "rte/rs232.h"
#include "rte/ui.h"

namespace {

void centre() {
    // Only the channel byte differs between the six frames.
    SendBuffer[0] = 0x23;
    SendBuffer[2] = 0x30;
    SendBuffer[3] = 0x39;
    SendBuffer[4] = 0x30;
    for (const Channel& ch : kChannels) {
        SendBuffer[1] = ch.wireDigit;
        WriteFrame();
    }
    // The knobs move only once every frame is out. Each channel was sent 90,
    // so a repeat timer that is running does not send it once more.
    for (const Channel& ch : kChannels)
        SetKnobToSentAngle(ch.channel, 90);
}

void centreWhenFree(int port) {
    if (port == ComPort)
        centre();
}

} // namespace

int AllMCBK(int, int, int event, void*, int, int) {
    if (event != EVENT_COMMIT)
        return 0;
    // Pressed while the line is busy, the centring waits for room; presses
    // meanwhile add nothing, since one centring already takes every servo there.
    if (GetOutQLen(ComPort) > CENTRE_BACKLOG)
        CallWhenOutQAtMost(ComPort, CENTRE_BACKLOG, centreWhenFree);
    else
        centre();
    return 0;
}
