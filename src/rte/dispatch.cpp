#include "dispatch.h"

#include "thread.h"

#include <deque>

namespace rte {
namespace {
int depth = 0;
std::deque<std::function<void()>> waiting;
std::deque<std::function<void()>> finishing;
} // namespace

void afterCallbacks(std::function<void()> finish) {
    assertUserInterfaceThread();
    if (depth == 0) {
        finish();
        return;
    }
    finishing.push_back(std::move(finish));
}

void finishDeferred() {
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
    while (!waiting.empty()) {
        auto next = std::move(waiting.front());
        waiting.pop_front();
        next();
    }
    --depth;
    finishDeferred();
}

} // namespace rte
