/*
 * Keeps the port observers and the one traffic tap in unlocked globals and calls them directly on
 * the reporting thread.
 */
#include "watchers.h"

#include <map>

namespace {
std::map<int, ComPortObserver> observers;
// Only counts up, so a removed observer's handle is not given out again.
int nextObserver = 1;
ComTrafficTap trafficTap;
} // namespace

int AddComPortObserver(ComPortObserver observer) {
    const int handle = nextObserver++;
    observers[handle] = std::move(observer);
    return handle;
}

void RemoveComPortObserver(int handle) { observers.erase(handle); }

// An empty tap ends the tapping, and trafficTapped then returns false.
void SetComTrafficTap(ComTrafficTap tap) { trafficTap = std::move(tap); }

namespace rte::line {

void tellObservers(int port, ComPortEvent event, const ComLineSettings& settings) {
    // A copy: an observer may add or remove observers meanwhile.
    const std::map<int, ComPortObserver> now = observers;
    // Observers removed during the round still get this event; ones added wait for the next.
    for (const auto& [handle, observer] : now)
        if (observer)
            observer(port, event, settings);
}

void tapTraffic(int port, ComDirection direction, const char* bytes, long long count) {
    if (trafficTap && count > 0)
        trafficTap(port, direction, bytes, static_cast<int>(count));
}

bool trafficTapped() { return static_cast<bool>(trafficTap); }

} // namespace rte::line
