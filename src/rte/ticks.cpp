/*
 * Wraps a precise toolkit timer as a tick source and turns seconds into the whole milliseconds it
 * takes.
 */
#include "ticks.h"

#include <QTimer>
#include <algorithm>
#include <cmath>

namespace rte {
namespace {

class ToolkitTickSource : public TickSource {
public:
    ToolkitTickSource(QObject* owner, std::function<void()> tick) {
        timer_.setTimerType(Qt::PreciseTimer);
        // With owner as the connection's context, no tick is delivered once owner is gone.
        QObject::connect(&timer_, &QTimer::timeout, owner, std::move(tick));
    }
    void start(int intervalMs) override { timer_.start(intervalMs); }
    void stop() override { timer_.stop(); }

private:
    QTimer timer_;
};

} // namespace

std::unique_ptr<TickSource> makeToolkitTickSource(QObject* owner, std::function<void()> tick) {
    return std::make_unique<ToolkitTickSource>(owner, std::move(tick));
}

int intervalMs(double seconds) {
    // 0.0004 s rounds to 0 and is raised to 1.
    const double ms = std::isfinite(seconds) ? std::round(seconds * 1000.0) : 1.0;
    return static_cast<int>(std::clamp(ms, 1.0, 2147483647.0));
}

} // namespace rte
