#include "timercontrol.h"

#include <QTimer>
#include <cmath>

namespace rte {
namespace {

class ToolkitTickSource : public TickSource {
public:
    ToolkitTickSource(QObject* owner, std::function<void()> tick) {
        timer_.setTimerType(Qt::PreciseTimer);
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

} // namespace rte

TimerControl::TimerControl(QWidget* parent)
    : QWidget(parent), source_(rte::makeTickSource(this, [this] {
          if (running_)
              emit ticked();
      })) {
    QWidget::setVisible(false);
}

TimerControl::~TimerControl() = default;

void TimerControl::setInterval(double seconds) {
    interval_ = seconds;
    const double ms = std::isfinite(seconds) ? std::round(seconds * 1000.0) : 1.0;
    intervalMs_ = static_cast<int>(std::clamp(ms, 1.0, 2147483647.0));
    if (running_)
        source_->start(intervalMs_);
}

void TimerControl::setTimerEnabled(bool on) {
    if (on == running_)
        return;
    running_ = on;
    if (on)
        source_->start(intervalMs_);
    else
        source_->stop();
}
