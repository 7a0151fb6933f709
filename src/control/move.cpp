#include "move.h"

#include "commanded.h"
#include "knobs.h"
#include "link/frame.h"
#include "motion/plan.h"
#include "motion/settings.h"
#include "panel/controls.h"
#include "rte/rs232.h"
#include "rte/ui.h"

#include <utility>

namespace {

struct Move {
    MovePlan plan;
    std::size_t next = 0; // the update the next tick sends; plan.updates.size() is the pose's own
    std::function<void()> sendPose;
    bool underWay = false;
};

Move move;

} // namespace

void StopMove() {
    if (!move.underWay)
        return;
    SetCtrlAttribute(panelHandle, PANEL_MOVETIMER, ATTR_ENABLED, 0);
    move = Move{};
}

void StopMotion() {
    StopMove();
    EndKnobFollows();
}

int MoveTo(const int target[CHANNEL_COUNT], std::function<void()> sendPose) {
    StopMotion();
    int from[CHANNEL_COUNT];
    for (const Channel& ch : kChannels)
        from[ch.channel] = ServoAngle(ch.channel);
    MovePlan plan = PlanMove(from, target, Motion.speed, GetComBaudRate(ComPort));
    if (plan.periodMs <= 0) {
        sendPose();
        return 0;
    }
    move.plan = std::move(plan);
    move.next = 0;
    move.sendPose = std::move(sendPose);
    move.underWay = true;
    // A new interval restarts the count: the first update comes one period
    // from now.
    SetCtrlAttribute(panelHandle, PANEL_MOVETIMER, ATTR_INTERVAL, move.plan.periodMs / 1000.0);
    SetCtrlAttribute(panelHandle, PANEL_MOVETIMER, ATTR_ENABLED, 1);
    return move.plan.periodMs * static_cast<int>(move.plan.updates.size() + 1);
}

int MOVETIMERCBK(int, int, int event, void*, int, int) {
    if (event != EVENT_TIMER_TICK || !move.underWay)
        return 0;
    if (move.next < move.plan.updates.size()) {
        for (const ChannelAngle& f : move.plan.updates[move.next]) {
            BuildFrame(f.channel, f.angle);
            SendFrame();
            SetKnobToSentAngle(f.channel, f.angle);
        }
        ++move.next;
        return 0;
    }
    // The pose's own bytes end the move; the move is over before they go,
    // so that whatever they start is not ended with it.
    std::function<void()> sendPose = std::move(move.sendPose);
    StopMove();
    sendPose();
    return 0;
}
