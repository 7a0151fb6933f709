#pragma once

// Callbacks run one at a time, each to its end. Only a modal popup runs a
// nested event loop inside a callback; whatever falls due meanwhile is held
// back and run after the callback returns, except periodic ticks, which are
// skipped (the next tick comes soon enough).

#include <functional>

namespace rte {

enum class Delivery { Queue, DropIfBusy };

void dispatch(std::function<void()> call, Delivery delivery = Delivery::Queue);

// Whether a callback is running now (its calls held back meanwhile).
bool callbackRunning();

// While set, called when the operator acts on a control (a commit) while a
// callback runs, the action held back behind it: a chooser that the
// callback has up goes, as a menu goes at a click elsewhere, so that a
// choice made after that action never takes effect before it.
void setActionElsewhereHandler(std::function<void()> handler);
void actedElsewhere();

// Work that only the screen needs, such as laying out a text the program
// set: run once the callback now running and those held back behind it have
// returned, before the event loop paints anything, or at once when no
// callback is running. Runs in the order given; work given with first runs
// before all the rest (bytes a callback wrote go out before the screen's
// work is done).
void afterCallbacks(std::function<void()> finish, bool first = false);
// Runs that work now: before a popup's own event loop shows the screen.
void finishDeferred();

} // namespace rte
