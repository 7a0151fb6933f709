#pragma once

// Internal to the engine: what makes its timers tick (the panels' timer
// controls and the engine's own timers, timer.h), the precise one the
// system offers: a kernel timer where there is one (a toolkit timer rounds
// every wait up to a whole millisecond, which makes single periods up to a
// millisecond off), else the toolkit's precise timer.

#include <QObject>
#include <functional>
#include <memory>

namespace rte {

class TickSource {
public:
    virtual ~TickSource() = default;
    // Ticks every intervalMs from now on, forgetting ticks not yet delivered.
    virtual void start(int intervalMs) = 0;
    virtual void stop() = 0;
};

// The best tick source of this system; tick() runs on each expiry, however
// many expiries fell due since the last (as a late toolkit timer does).
std::unique_ptr<TickSource> makeTickSource(QObject* owner, std::function<void()> tick);
// The toolkit's precise timer, which every system has.
std::unique_ptr<TickSource> makeToolkitTickSource(QObject* owner, std::function<void()> tick);

// A timer's interval in seconds as whole milliseconds: at least one, and
// one for a value that is no number.
int intervalMs(double seconds);

} // namespace rte
