#pragma once

// Callbacks run one at a time, each to its end. Only a modal popup runs a
// nested event loop inside a callback; whatever falls due meanwhile is held
// back and run after the callback returns, except periodic ticks, which are
// skipped (the next tick comes soon enough).

#include <functional>

namespace rte {

enum class Delivery { Queue, DropIfBusy };

void dispatch(std::function<void()> call, Delivery delivery = Delivery::Queue);

} // namespace rte
