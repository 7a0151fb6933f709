#pragma once

// The control classes of our own that a panel form may use, besides Qt's
// QPushButton, QSpinBox, QDoubleSpinBox, QComboBox, QPlainTextEdit and
// QListWidget. The form loader creates them by class name.

#include <QCheckBox>
#include <QDial>
#include <QTimer>
#include <QWidget>

class QSocketNotifier;

// A knob: a dial that shows its value as a number beside it. It is turned by
// dragging; the mouse wheel does not turn it, and keys turn it only while key
// turning is on. The engine turns that on when it delivers a plain Enter
// (KEY_ENTER) to the knob's callback and off when it delivers a left-button
// release, the moments at which a program's knob callback starts and stops
// listening to it; off at start.
class Knob : public QDial {
    Q_OBJECT
public:
    explicit Knob(QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool keyTurning() const { return keyTurning_; }
    void setKeyTurning(bool on) { keyTurning_ = on; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool keyTurning_ = false;
};

// A two-state indicator (an LED) whose value only the program sets. It is a
// check box to assistive technology, so its state can be read there.
class Led : public QCheckBox {
    Q_OBJECT
    Q_PROPERTY(QColor onColor READ onColor WRITE setOnColor)
public:
    explicit Led(QWidget* parent = nullptr);
    QColor onColor() const { return onColor_; }
    void setOnColor(const QColor& c);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint&) const override { return false; }

private:
    QColor onColor_{0x2e, 0xcc, 0x40};
};

// A timer control: never shown; while enabled it ticks every interval, the
// first tick one interval after it was enabled. On Linux the ticks come from
// a kernel timer, to well under a millisecond: a QTimer rounds every wait up
// to a whole millisecond, which makes single periods up to a millisecond off.
// Ticks that fall due while the event loop is busy come as one tick, and the
// ticks after it keep to the times set when the timer was enabled.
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
    void arm(); // the kernel timer set to the interval from now, or stopped
    void kernelTimerFired();

    QTimer timer_; // where there is no kernel timer
    int timerFd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    bool running_ = false;
    int intervalMs_ = 1000;
    double interval_ = 1.0;
};
