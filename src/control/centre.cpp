#include "centre.h"

#include "app/panel/state.h"
#include "knobs.h"
#include "link/frame.h"
#include "rte/ui.h"

int AllMCBK(int, int, int event, void*, int, int) {
    if (event != EVENT_COMMIT)
        return 0;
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
    return 0;
}
