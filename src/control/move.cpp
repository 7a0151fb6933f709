#include "move.h"

#include "commanded.h"
#include "link/frame.h"
#include "motion/plan.h"
#include "motion/settings.h"
#include "rte/rs232.h"

#include <utility>

namespace {

struct Move {
    MovePlan plan;
    std::size_t next = 0; // the update the next tick sends; plan.updates.size() is the pose's own
    std::function<void()> sendPose;
    bool underWay = false;
};

Move move;
MoveClock clock;
void (*stopOtherMotion)() = nullptr;

} // namespace

void SetMoveClock(const MoveClock& paced) { clock = paced; }

void SetOtherMotionStop(void (*stop)()) { stopOtherMotion = stop; }

void StopMove() {
    if (!move.underWay)
        return;
    if (clock.stop)
        clock.stop();
    move = Move{};
}

bool MoveUnderWay() { return move.underWay; }

void StopMotion() {
    StopMove();
    if (stopOtherMotion)
        stopOtherMotion();
}

int MoveTo(const int target[CHANNEL_COUNT], std::function<void()> sendPose) {
    StopMotion();
    int from[CHANNEL_COUNT];
    for (const Channel& ch : kChannels)
        from[ch.channel] = ServoAngle(ch.channel);
    MovePlan plan = PlanMove(from, target, Motion.speed, GetComBaudRate(ComPort));
    if (plan.periodMs <= 0 || !clock.start) {
        sendPose();
        return 0;
    }
    move.plan = std::move(plan);
    move.next = 0;
    move.sendPose = std::move(sendPose);
    move.underWay = true;
    // The first update comes one period from now.
    clock.start(move.plan.periodMs / 1000.0);
    return move.plan.periodMs * static_cast<int>(move.plan.updates.size() + 1);
}

void MoveTick() {
    if (!move.underWay)
        return;
    if (move.next < move.plan.updates.size()) {
        for (const ChannelAngle& f : move.plan.updates[move.next]) {
            BuildFrame(f.channel, f.angle);
            SendFrame();
            ShowServoReached(f.channel, f.angle);
        }
        ++move.next;
        return;
    }
    // The pose's own bytes end the move; the move is over before they go,
    // so that whatever they start is not ended with it.
    std::function<void()> sendPose = std::move(move.sendPose);
    StopMove();
    sendPose();
}
