#include "centre.h"

#include "commanded.h"
#include "knobs.h"
#include "link/backlog.h"
#include "link/frame.h"
#include "motion/guard.h"
#include "motion/settings.h"
#include "move.h"
#include "panel/state.h"
#include "rte/rs232.h"
#include "rte/ui.h"

#include <string>

namespace {

enum { CENTRE = 90 };

// The six frames at 90, back to back, then the knobs, once every frame is
// out.
void sendCentre() {
    // Only the channel byte differs between the six frames.
    SendBuffer[0] = 0x23;
    SendBuffer[2] = 0x30;
    SendBuffer[3] = 0x39;
    SendBuffer[4] = 0x30;
    for (const Channel& ch : kChannels) {
        SendBuffer[1] = ch.wireDigit;
        SendFrame();
    }
    // Each channel was sent 90, so a repeat timer that is running does not
    // send it once more.
    for (const Channel& ch : kChannels)
        SetKnobToSentAngle(ch.channel, CENTRE);
}

// A channel whose travel limits keep it off the centre, judged on the
// centring's bytes as the board reads them, or -1.
int channelKeptOffCentre() {
    static const char bytes[] = "#0090#1090#2090#3090#4090#5090";
    const Breach breach = FirstBreach(MovesIfSent(bytes, sizeof bytes - 1));
    return breach.kind == Breach::TRAVEL ? breach.channel : -1;
}

// Centring now: straight to the pose, or gliding there under the speed limit.
void centre() {
    const int centre[CHANNEL_COUNT] = {CENTRE, CENTRE, CENTRE, CENTRE, CENTRE, CENTRE};
    MoveTo(centre, sendCentre);
}

void centreWhenFree(int port) {
    if (port == ComPort)
        centre();
}

} // namespace

int AllMCBK(int, int, int event, void*, int, int) {
    if (event != EVENT_COMMIT)
        return 0;
    const int kept = channelKeptOffCentre();
    if (kept >= 0) {
        MessagePopup(TR("control", "全部归中"),
                     TR("control", "通道 %1 的行程限制为 %2 到 %3 度，不能转到中位 90 度。"
                                   "没有发送任何指令。")
                         .arg(kept)
                         .arg(Motion.lowest[kept])
                         .arg(Motion.highest[kept]));
        return 0;
    }
    // Pressed while the line is busy, the centring waits for room; presses
    // meanwhile add nothing, since one centring already takes every servo there.
    if (GetOutQLen(ComPort) > CENTRE_BACKLOG)
        CallWhenOutQAtMost(ComPort, CENTRE_BACKLOG, centreWhenFree);
    else
        centre();
    return 0;
}
