#include "knobs.h"

#include "commanded.h"
#include "link/backlog.h"
#include "link/frame.h"
#include "motion/settings.h"
#include "move.h"
#include "panel/state.h"
#include "rte/rs232.h"
#include "rte/ui.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

int PreAngle[CHANNEL_COUNT] = {};

void SetKnobToSentAngle(int channel, int angle) {
    if (channel < 0 || channel >= CHANNEL_COUNT)
        return;
    PreAngle[channel] = angle;
    SetCtrlVal(panelHandle, kChannels[channel].knob, angle);
}

namespace {

// Under the speed limit: channels let go while their servo was still on its
// way to the knob, whose repeat timers run on until the servo gets there.
bool following[CHANNEL_COUNT] = {};
// Degrees a channel may still turn at its next tick, so that over any ticks
// it turns no faster than the limit, even when that is less than a degree a
// tick.
double allowance[CHANNEL_COUNT] = {};

void stopFollowing(const Channel& ch) {
    following[ch.channel] = false;
    allowance[ch.channel] = 0;
    SetCtrlAttribute(panelHandle, ch.timer, ATTR_ENABLED, 0);
}

// Under the speed limit, the angle a tick sends towards the knob's: from the
// angle last sent, no further than the limit allows in one tick interval.
int pacedAngle(const Channel& ch, int knobAngle) {
    double interval = 0;
    GetCtrlAttribute(panelHandle, ch.timer, ATTR_INTERVAL, &interval);
    const double perTick = Motion.speed * interval;
    // Unused time is not saved up beyond one tick (or one degree): a servo
    // that stood still does not then catch up at once.
    double& left = allowance[ch.channel];
    left = std::min(left + perTick, std::max(perTick, 1.0));
    const int from = ServoAngle(ch.channel);
    const int step = std::min(std::abs(knobAngle - from), static_cast<int>(std::floor(left)));
    left -= step;
    return knobAngle >= from ? from + step : from - step;
}

// Sends the channel's frame if its knob has moved off the angle last sent on
// that channel. The angle is taken before writing, so a frame lost to a
// failed write is not sent again while the knob stays where it is. While
// frames still wait on the line nothing is sent and the angle is not taken:
// a later tick sends the angle the knob has then. The last tick, when the
// knob is let go, waits for nothing but a stalled line, so that the servo
// ends where the knob shows. Under the speed limit a tick sends the angle
// the servo may have got to since the last one (pacedAngle), and a servo
// that has reached a knob let go ends its timer.
void tick(const Channel& ch, bool last = false) {
    int angle = 0;
    GetCtrlVal(panelHandle, ch.knob, &angle);
    if (angle == PreAngle[ch.channel]) {
        allowance[ch.channel] = 0;
        if (following[ch.channel])
            stopFollowing(ch);
        return;
    }
    if (GetOutQLen(ComPort) > (last ? PRESS_BACKLOG : FRAME_BACKLOG))
        return;
    if (Motion.speed > 0)
        angle = pacedAngle(ch, angle);
    if (angle == PreAngle[ch.channel])
        return; // less than a degree allowed yet
    PreAngle[ch.channel] = angle;
    BuildFrame(ch.channel, angle);
    SendFrame();
}

// A hand on a knob takes over from a paced move: the move ends where it is.
// Under the speed limit, a servo never sent an angle is taken to stand
// where its knob is now, so that the first frame is paced from there.
void setRepeating(const Channel& ch, int on) {
    if (on) {
        StopMove();
        following[ch.channel] = false;
        if (Motion.speed > 0)
            AssumeKnobCommanded(ch.channel);
    }
    SetCtrlAttribute(panelHandle, ch.timer, ATTR_ENABLED, on);
}

// The knob is let go (a left-button release anywhere on the panel, or Esc)
// once it has its final value, which may be after the last tick: one more
// tick sends it. Under the speed limit the servo follows at the limit
// instead: the timer runs on, its ticks paced, until the servo is there.
void letGo(const Channel& ch) {
    int running = 0;
    GetCtrlAttribute(panelHandle, ch.timer, ATTR_ENABLED, &running);
    int angle = 0;
    GetCtrlVal(panelHandle, ch.knob, &angle);
    if (running && Motion.speed > 0 && angle != PreAngle[ch.channel]) {
        following[ch.channel] = true;
        return;
    }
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

void EndKnobFollows() {
    for (const Channel& ch : kChannels)
        if (following[ch.channel])
            stopFollowing(ch);
}

namespace {

// Under the speed limit a servo may lag behind its knob: the knob then
// marks where the servo was sent, apart from where it points.
void markSent(int channel, int angle) {
    SetCtrlAttribute(panelHandle, kChannels[channel].knob, ATTR_SENT_VALUE,
                     Motion.speed > 0 ? angle : int(NO_SENT_VALUE));
}

void forgetSent() {
    for (const Channel& ch : kChannels)
        SetCtrlAttribute(panelHandle, ch.knob, ATTR_SENT_VALUE, NO_SENT_VALUE);
}

int knobAngle(int channel) {
    int angle = 0;
    GetCtrlVal(panelHandle, kChannels[channel].knob, &angle);
    return angle;
}

} // namespace

void ShowServosOnKnobs() {
    ServoDisplay display;
    display.sent = markSent;
    display.forgotten = forgetSent;
    display.reached = SetKnobToSentAngle;
    display.standing = knobAngle;
    SetServoDisplay(display);
    SetOtherMotionStop(EndKnobFollows);
}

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
