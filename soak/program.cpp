/*
 * Walks the step texts from item 0 until the walk returns there, adding up what each step sends.
 * ExpectedBytes then scales that one loop to a long run by arithmetic, using the running totals
 * CycleOf stored.
 */
#include "program.h"

namespace soak {
namespace {
constexpr int kItems = 20;
} // namespace

std::string WireBytes(const std::string& text) {
    if (text.empty() || (text.size() > 1 && text[1] == 'R'))
        return {};
    return text + '\r';
}

Cycle CycleOf(const std::vector<std::string>& steps) {
    auto textOf = [&steps](int item) {
        return item < static_cast<int>(steps.size()) ? steps[item] : std::string();
    };
    Cycle cycle;
    // The leading 0 keeps bytesAfter one entry longer than items, so bytesAfter[0] means nothing
    // sent yet.
    cycle.bytesAfter.push_back(0);
    int item = 0;
    // A loop back to item 0 takes at most one visit to each item and its return.
    for (int tick = 0; tick < 2 * kItems; ++tick) {
        const std::string text = textOf(item);
        cycle.items.push_back(item);
        cycle.bytes += WireBytes(text);
        cycle.bytesAfter.push_back(cycle.bytes.size());
        int next = (item + 1) % kItems;
        if (text.size() > 1 && text[1] == 'R') {
            const int step = text.size() >= 4 && text[2] >= '0' && text[2] <= '9' &&
                                     text[3] >= '0' && text[3] <= '9'
                                 ? (text[2] - '0') * 10 + (text[3] - '0')
                                 : 0;
            // Steps count from 1, items from 0: "#R01" leads to item 0. A number outside 1 to 20
            // stays on the same item.
            next = step >= 1 && step <= kItems ? step - 1 : item;
        }
        if (next == 0)
            return cycle.bytes.empty() ? Cycle{} : cycle;
        item = next;
    }
    // Reached when the walk circles without item 0, as when item 2 holds "#R02".
    return {};
}

long long ExpectedBytes(const Cycle& cycle, long long ticks) {
    const long long length = static_cast<long long>(cycle.items.size());
    if (length == 0 || ticks <= 0)
        return 0;
    // With 6 items, 13 ticks make two whole loops plus bytesAfter[1].
    return ticks / length * static_cast<long long>(cycle.bytes.size()) +
           static_cast<long long>(cycle.bytesAfter[static_cast<std::size_t>(ticks % length)]);
}

} // namespace soak
