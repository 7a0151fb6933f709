/*
 * Runs one call at a time on the user interface thread, with depth telling whether one is under
 * way. The outermost dispatch runs its call, then the waiting ones in order, then the finishing
 * work.
 */
#include "dispatch.h"

#include "thread.h"

#include <deque>

namespace rte {
namespace {
int depth = 0;
std::deque<std::function<void()>> waiting;
std::deque<std::function<void()>> finishing;
std::size_t firstCount = 0; // of finishing, those given first, at its front
std::function<void()> elsewhere;
} // namespace

bool callbackRunning() { return depth > 0; }

void setActionElsewhereHandler(std::function<void()> handler) { elsewhere = std::move(handler); }

void actedElsewhere() {
    if (elsewhere)
        elsewhere();
}

void afterCallbacks(std::function<void()> finish, bool first) {
    assertUserInterfaceThread();
    if (depth == 0) {
        finish();
        return;
    }
    // With a, b given first and x after them, firstCount is 2; a new first c goes between b and x.
    if (first)
        finishing.insert(finishing.begin() + firstCount++, std::move(finish));
    else
        finishing.push_back(std::move(finish));
}

void finishDeferred() {
    // Reset before anything is popped, or a later insert could land past the end.
    firstCount = 0;
    while (!finishing.empty()) {
        auto next = std::move(finishing.front());
        finishing.pop_front();
        next();
    }
}

void dispatch(std::function<void()> call, Delivery delivery) {
    // Callbacks run one at a time because they all run on this one thread.
    assertUserInterfaceThread();
    if (depth > 0) {
        if (delivery == Delivery::Queue)
            waiting.push_back(std::move(call));
        return;
    }
    ++depth;
    call();
    // Depth is still 1 here, so a call dispatched by a waiting one joins the queue instead of
    // nesting.
    while (!waiting.empty()) {
        auto next = std::move(waiting.front());
        waiting.pop_front();
        next();
    }
    --depth;
    finishDeferred();
}

} // namespace rte
