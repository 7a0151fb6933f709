#pragma once

// The control classes of our own that a panel form may use, besides Qt's
// QPushButton, QSpinBox, QDoubleSpinBox, QComboBox, QPlainTextEdit and
// QListWidget, and the timer control (timercontrol.h). The form loader
// creates them by class name.

#include <QCheckBox>
#include <QDial>
#include <QWidget>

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
    // The part of the range the operator may turn the knob to, shown on its
    // scale; the whole range until set. Both ends are brought into the
    // range, and the lower is never above the higher.
    void setAllowedRange(int low, int high);
    int allowedMinimum() const;
    int allowedMaximum() const;
    void setKeyTurning(bool on) { keyTurning_ = on; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool keyTurning_ = false;
    bool allowedSet_ = false;
    int allowedLow_ = 0;
    int allowedHigh_ = 0;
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
