#include "dispatch.h"

#include <deque>

namespace rte {
namespace {
int depth = 0;
std::deque<std::function<void()>> waiting;
} // namespace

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
}

} // namespace rte
