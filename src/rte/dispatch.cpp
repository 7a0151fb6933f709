#include "dispatch.h"

#include <deque>

namespace rte {
namespace {
int depth = 0;
std::deque<std::function<void()>> waiting;
std::deque<std::function<void()>> finishing;
std::function<void()> elsewhere;
} // namespace

bool callbackRunning() { return depth > 0; }

void setActionElsewhereHandler(std::function<void()> handler) { elsewhere = std::move(handler); }

void actedElsewhere() {
    if (elsewhere)
        elsewhere();
}

void afterCallbacks(std::function<void()> finish) {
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
