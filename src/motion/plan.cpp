#include "plan.h"

#include <algorithm>
#include <cstdlib>

namespace {

long long ceilDiv(long long a, long long b) { return (a + b - 1) / b; }

// a * k / n rounded to the nearest whole number, halves away from zero.
int share(int a, int k, int n) {
    const long long twice = 2LL * a * k;
    return static_cast<int>(twice >= 0 ? (twice + n) / (2LL * n) : -((-twice + n) / (2LL * n)));
}

} // namespace

MovePlan PlanMove(const int from[CHANNEL_COUNT], const int to[CHANNEL_COUNT], int speed,
                  long baudRate) {
    MovePlan plan;
    if (speed <= 0 || baudRate <= 0)
        return plan;
    int delta[CHANNEL_COUNT] = {};
    int moving = 0;
    int longest = 0;
    for (int c = 0; c < CHANNEL_COUNT; ++c) {
        if (to[c] == NO_TARGET)
            continue;
        delta[c] = std::clamp(to[c], 0, 180) - from[c];
        if (delta[c] != 0)
            ++moving;
        longest = std::max(longest, std::abs(delta[c]));
    }
    if (moving == 0)
        return plan;
    // The line carries baud / 10 bytes a second; four fifths of it for
    // 5 * moving bytes an update gives an update every 62.5 * moving / baud
    // seconds at the least. The fastest channel then moves at least
    // speed * that many degrees an update, rounded up to a whole degree.
    const long long degrees =
        std::max(1LL, ceilDiv(125LL * moving * speed, 2LL * static_cast<long long>(baudRate)));
    plan.periodMs = static_cast<int>(ceilDiv(1000LL * degrees, speed));
    const int count = static_cast<int>(ceilDiv(longest, degrees)); // updates, the pose's own last
    int last[CHANNEL_COUNT];
    std::copy(from, from + CHANNEL_COUNT, last);
    for (int k = 1; k < count; ++k) {
        std::vector<ChannelAngle> update;
        for (int c = 0; c < CHANNEL_COUNT; ++c) {
            if (delta[c] == 0)
                continue;
            const int angle = from[c] + share(delta[c], k, count);
            if (angle != last[c]) {
                update.push_back({c, angle});
                last[c] = angle;
            }
        }
        plan.updates.push_back(std::move(update));
    }
    return plan;
}
