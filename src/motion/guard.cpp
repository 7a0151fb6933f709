/*
 * Checks a batch of moves against the motion settings in force. FirstBreach makes two passes,
 * travel limits first and then speed, so a travel breach late in the batch outranks an earlier
 * jump.
 */
#include "guard.h"

#include "settings.h"

#include <algorithm>

namespace {

// Where a servo sent to the angle turns to.
int servoAngle(int angle) { return std::clamp(angle, int(ANGLE_MIN), int(ANGLE_MAX)); }

} // namespace

Breach FirstBreach(const std::vector<wire::Move>& moves) {
    Breach breach;
    for (const wire::Move& m : moves) {
        if (BeyondTravelLimits(m.channel, m.angle)) {
            breach.kind = Breach::TRAVEL;
            breach.channel = m.channel;
            breach.angle = m.angle;
            return breach;
        }
    }
    if (Motion.speed <= 0)
        return breach;
    int last[CHANNEL_COUNT];
    // An empty list just sets each entry to NO_TARGET, so a channel's first move has nothing to
    // differ from.
    FinalAngles({}, last);
    for (const wire::Move& m : moves) {
        if (m.channel < 0 || m.channel >= CHANNEL_COUNT)
            continue;
        int& before = last[m.channel];
        // Compared as clamped: 200 then 180 is no jump, 170 then 200 is one of 10 degrees.
        if (before != NO_TARGET && servoAngle(before) != servoAngle(m.angle)) {
            breach.kind = Breach::SPEED;
            breach.channel = m.channel;
            breach.angle = m.angle;
            breach.before = before;
            return breach;
        }
        // Kept unclamped, so that a breach reports the angle as sent.
        before = m.angle;
    }
    return breach;
}

void FinalAngles(const std::vector<wire::Move>& moves, int angles[CHANNEL_COUNT]) {
    std::fill(angles, angles + CHANNEL_COUNT, int(NO_TARGET));
    for (const wire::Move& m : moves)
        if (m.channel >= 0 && m.channel < CHANNEL_COUNT)
            angles[m.channel] = m.angle;
}
