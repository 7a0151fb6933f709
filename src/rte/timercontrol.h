#pragma once

// A timer control: never shown; while enabled it ticks every interval, the
// first tick one interval after it was enabled. Ticks that fall due while
// the event loop is busy come as one tick, and the ticks after it keep to the
// times set when the timer was enabled.

#include "ticks.h"

#include <QWidget>
#include <memory>

class TimerControl : public QWidget {
    Q_OBJECT
    Q_PROPERTY(double interval READ interval WRITE setInterval)
    Q_PROPERTY(bool timerEnabled READ timerEnabled WRITE setTimerEnabled)
public:
    explicit TimerControl(QWidget* parent = nullptr);
    ~TimerControl() override;
    double interval() const { return interval_; }
    // Seconds; an interval below a millisecond ticks every millisecond. A
    // new interval on a running timer starts its count again from now.
    void setInterval(double seconds);
    bool timerEnabled() const { return running_; }
    // Enabling a running timer leaves its phase alone.
    void setTimerEnabled(bool on);
    void setVisible(bool) override { QWidget::setVisible(false); }

signals:
    void ticked();

private:
    std::unique_ptr<rte::TickSource> source_;
    bool running_ = false;
    int intervalMs_ = 1000;
    double interval_ = 1.0;
};
