#include "knobs.h"

#include "link/backlog.h"
#include "link/frame.h"
#include "move.h"
#include "panel/state.h"
#include "rte/rs232.h"
#include "rte/ui.h"

int PreAngle[CHANNEL_COUNT] = {};

void SetKnobToSentAngle(int channel, int angle) {
    if (channel < 0 || channel >= CHANNEL_COUNT)
        return;
    PreAngle[channel] = angle;
    SetCtrlVal(panelHandle, kChannels[channel].knob, angle);
}

namespace {

// Sends the channel's frame if its knob has moved off the angle last sent on
// that channel. The angle is taken before writing, so a frame lost to a
// failed write is not sent again while the knob stays where it is. While
// frames still wait on the line nothing is sent and the angle is not taken:
// a later tick sends the angle the knob has then. The last tick, when the
// knob is let go, waits for nothing but a stalled line, so that the servo
// ends where the knob shows.
void tick(const Channel& ch, bool last = false) {
    int angle = 0;
    GetCtrlVal(panelHandle, ch.knob, &angle);
    if (angle == PreAngle[ch.channel])
        return;
    if (GetOutQLen(ComPort) > (last ? PRESS_BACKLOG : FRAME_BACKLOG))
        return;
    PreAngle[ch.channel] = angle;
    BuildFrame(ch.channel, angle);
    WriteFrame();
}

// A hand on a knob takes over from a paced move: the move ends where it is.
void setRepeating(const Channel& ch, int on) {
    if (on)
        StopMove();
    SetCtrlAttribute(panelHandle, ch.timer, ATTR_ENABLED, on);
}

// The knob is let go (a left-button release anywhere on the panel, or Esc)
// once it has its final value, which may be after the last tick: one more
// tick sends it.
void letGo(const Channel& ch) {
    int running = 0;
    GetCtrlAttribute(panelHandle, ch.timer, ATTR_ENABLED, &running);
    if (running)
        tick(ch, true);
    setRepeating(ch, 0);
}

int tune(const Channel& ch, int event, int key) {
    switch (event) {
    case EVENT_LEFT_CLICK: setRepeating(ch, 1); break;
    case EVENT_KEYPRESS:
        if (key == KEY_ENTER)
            setRepeating(ch, 1);
        else if (key == KEY_ESC)
            letGo(ch);
        break;
    case EVENT_LEFT_BUTTON_RELEASED: letGo(ch); break;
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
