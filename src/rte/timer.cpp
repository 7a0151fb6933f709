/*
 * Keeps the engine's own timers in a map from handle to timer and passes their ticks to the
 * program's callbacks. A tick source knows only the handle, and each tick finds the timer by it,
 * so a late tick for a discarded timer finds nothing.
 */
#include "timer.h"

#include "dispatch.h"
#include "ticks.h"

#include <QCoreApplication>
#include <QObject>
#include <map>
#include <memory>

namespace {

struct Timer {
    std::unique_ptr<QObject> owner; // what the tick source's notices are delivered to
    // Declared after owner, so it is destroyed first when an entry is erased.
    std::unique_ptr<rte::TickSource> source;
    TimerCallbackPtr callback = nullptr;
    void* callbackData = nullptr;
    bool running = false;
};

std::map<int, Timer> timers;
int lastHandle = 0;

Timer* find(int handle) {
    const auto it = timers.find(handle);
    return it == timers.end() ? nullptr : &it->second;
}

void tick(int handle) {
    rte::dispatch(
        [handle] {
            // Looked up again: the timer may have stopped or gone meanwhile.
            const Timer* t = find(handle);
            // A null callback is allowed: such a timer runs and calls nothing.
            if (t && t->running && t->callback)
                t->callback(handle, t->callbackData);
        },
        rte::Delivery::DropIfBusy);
}

} // namespace

int NewTimer(TimerCallbackPtr callback, void* callbackData) {
    if (!QCoreApplication::instance())
        return RTE_ERR_NOT_INITIALIZED;
    // Counted up and not reused after a discard, so an old handle does not reach a newer timer.
    const int handle = ++lastHandle;
    Timer& t = timers[handle];
    t.owner = std::make_unique<QObject>();
    t.source = rte::makeTickSource(t.owner.get(), [handle] { tick(handle); });
    t.callback = callback;
    t.callbackData = callbackData;
    return handle;
}

int StartTimer(int timer, double seconds) {
    Timer* t = find(timer);
    if (!t)
        return RTE_ERR_BAD_HANDLE;
    t->running = true;
    t->source->start(rte::intervalMs(seconds));
    return RTE_OK;
}

int StopTimer(int timer) {
    Timer* t = find(timer);
    if (!t)
        return RTE_ERR_BAD_HANDLE;
    t->running = false;
    t->source->stop();
    return RTE_OK;
}

int DiscardTimer(int timer) {
    Timer* t = find(timer);
    if (!t)
        return RTE_ERR_BAD_HANDLE;
    t->source.reset(); // before what it delivers to
    timers.erase(timer);
    return RTE_OK;
}
