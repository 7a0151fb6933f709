/*
 * Ties a tick source to a flag: ticks pass on as a signal only while the flag is set.
 */
#include "timercontrol.h"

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
    intervalMs_ = rte::intervalMs(seconds);
    // A stopped timer only remembers the interval; setTimerEnabled starts the source with it.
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
