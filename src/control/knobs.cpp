#include "knobs.h"

#include "app/shell.h"
#include "link/backlog.h"
#include "link/channels.h"
#include "link/frame.h"
#include "rte/rs232.h"
#include "rte/ui.h"

int PreAngle = 0;

namespace {

// Sends the channel's frame if its knob has moved off the last angle sent.
// PreAngle is taken before writing, so a frame lost to a failed write is not
// sent again while the knob stays where it is. While frames still wait on
// the line nothing is sent and PreAngle stays: a later tick sends the angle
// the knob has then. The last tick, when the knob is let go, waits for
// nothing but a stalled line, so that the servo ends where the knob shows.
void tick(const Channel& ch, bool last = false) {
    int angle = 0;
    GetCtrlVal(panelHandle, ch.knob, &angle);
    if (angle == PreAngle)
        return;
    if (GetOutQLen(ComPort) > (last ? PRESS_BACKLOG : FRAME_BACKLOG))
        return;
    PreAngle = angle;
    BuildFrame(ch.channel, angle);
    WriteFrame();
}

void setRepeating(const Channel& ch, int on) {
    SetCtrlAttribute(panelHandle, ch.timer, ATTR_ENABLED, on);
}

int tune(const Channel& ch, int event, int key) {
    switch (event) {
    case EVENT_LEFT_CLICK: setRepeating(ch, 1); break;
    case EVENT_KEYPRESS:
        if (key == KEY_ENTER)
            setRepeating(ch, 1);
        break;
    case EVENT_LEFT_BUTTON_RELEASED: {
        // The release comes as soon as the knob has its final value, which
        // may be after the last tick: one more tick sends it.
        int running = 0;
        GetCtrlAttribute(panelHandle, ch.timer, ATTR_ENABLED, &running);
        if (running)
            tick(ch, true);
        setRepeating(ch, 0);
        break;
    }
    default: break;
    }
    return 0;
}

int repeat(const Channel& ch, int event) {
    if (event == EVENT_TIMER_TICK)
        tick(ch);
    return 0;
}

} // namespace

int Tune0CBK(int, int, int event, void*, int key, int) { return tune(kChannels[0], event, key); }
int Tune1CBK(int, int, int event, void*, int key, int) { return tune(kChannels[1], event, key); }
int Tune2CBK(int, int, int event, void*, int key, int) { return tune(kChannels[2], event, key); }
int Tune3CBK(int, int, int event, void*, int key, int) { return tune(kChannels[3], event, key); }
int Tune4CBK(int, int, int event, void*, int key, int) { return tune(kChannels[4], event, key); }
int Tune5CBK(int, int, int event, void*, int key, int) { return tune(kChannels[5], event, key); }

int Timer0CBK(int, int, int event, void*, int, int) { return repeat(kChannels[0], event); }
int Timer1CBK(int, int, int event, void*, int, int) { return repeat(kChannels[1], event); }
int Timer2CBK(int, int, int event, void*, int, int) { return repeat(kChannels[2], event); }
int Timer3CBK(int, int, int event, void*, int, int) { return repeat(kChannels[3], event); }
int Timer4CBK(int, int, int event, void*, int, int) { return repeat(kChannels[4], event); }
int Timer5CBK(int, int, int event, void*, int, int) { return repeat(kChannels[5], event); }
