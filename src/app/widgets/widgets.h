#pragma once

// The panel's own controls besides those of Qt and of the engine: its knob
// and its lamp, which the engine's loader makes by class name once they are
// registered (register.h).

#include <QBasicTimer>
#include <QCheckBox>
#include <QDial>
#include <QElapsedTimer>
#include <QFont>
#include <QLineF>
#include <QPixmap>
#include <QPolygonF>
#include <QRegion>
#include <QWidget>

// A knob: a half-circle scale from its minimum at the left through the middle
// of its range straight up to its maximum at the right, with a needle that
// points as the servo horn points and the value in degrees beside it.
// - A press never changes the value: dragging with the left button turns
//   the knob by the angle the pointer turns about the scale's centre from
//   where the button went down (the pointer's position on the knob does not
//   matter), within the range.
// - Keys (arrows, Page Up/Down, Home/End) turn it only under keyboard
//   control, which a plain Enter on the knob starts and a left-button
//   release anywhere in its window, or a plain Esc on the knob, ends. A
//   coloured ring shows it. Esc also ends a drag where it stands. These are
//   the moments at which a program's knob callback is told of Enter, of the
//   release and of Esc; keyboard control is off at start.
// - The mouse wheel never turns it.
// - A new value or second mark is drawn at most once a frame of the screen,
//   however often it changes; the last always is. The knob paints every pixel it
//   covers, so nothing behind it is painted again.
// - Assistive technology may set its value only under keyboard control, as
//   a key would; otherwise the value is refused.
class Knob : public QDial {
    Q_OBJECT
    Q_PROPERTY(int allowedMinimum READ allowedMinimum WRITE setAllowedMinimum)
    Q_PROPERTY(int allowedMaximum READ allowedMaximum WRITE setAllowedMaximum)
    Q_PROPERTY(int sentValue READ sentValue WRITE setSentValue)
public:
    explicit Knob(QWidget* parent = nullptr);
    ~Knob() override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool keyTurning() const { return keyTurning_; }
    // Sets the value as a key would: only under keyboard control and while
    // the knob is enabled. Returns whether the value was taken.
    bool setValueAsKey(int value);

    // The scale's geometry, in the knob's own coordinates: the centre the
    // needle turns about, the scale's radius, and the direction of a value
    // on the screen (degrees counter-clockwise from the right; the minimum
    // at 180, the maximum at 0).
    QPointF pivot() const;
    double radius() const;
    double screenAngle(double value) const;

    // The part of the range the operator may turn the knob to, drawn as the
    // allowed arc of its scale; the whole range until set. Both ends are
    // brought into the range, the lower never above the higher.
    void setAllowedRange(int low, int high);
    int allowedMinimum() const;
    int allowedMaximum() const;
    // One end of it; the other gives way where they would cross.
    void setAllowedMinimum(int low);
    void setAllowedMaximum(int high);

    // A second value marked on the scale, brought into the range, wherever
    // it differs from the knob's value (where the servo was last sent while
    // it follows the knob, say); none until set.
    void setSecondMark(bool shown, int value = 0);
    bool hasSecondMark() const { return markShown_; }
    int secondMark() const { return mark_; }
    // The same as one value: NO_SENT_VALUE (panel/controls.h) for none.
    int sentValue() const;
    void setSentValue(int value);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void sliderChange(SliderChange change) override;
    void timerEvent(QTimerEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void changeEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Layout {
        QPointF pivot;
        double radius;
        QRectF number; // where the value is written
    };
    Layout layout() const;
    struct Metrics {
        bool measured = false;
        QFont font; // what they were measured in
        int numberWidth = 0;
        int labelHeight = 0;
        int numberHeight = 0; // a line of the angle's font
    };
    const Metrics& metrics() const;
    int numberWidth() const;
    int scaleLabelHeight() const;
    void setKeyTurning(bool on);
    void follow(const QPointF& pos);          // a drag's new pointer position
    int permitted(int value, int from) const; // what the operator may turn it to from there
    void paintBackground(QPainter& painter);  // what its parent shows where it stands
    void paintFace(QPainter& painter, const Layout& layout); // all but what turns
    void paintNumber(QPainter& painter, const Layout& layout, const QColor& ink);
    QRect numberArea(const Layout& layout) const;
    QPolygonF needleAt(const Layout& layout, int value) const;
    QLineF markAt(const Layout& layout, int value) const;
    QRegion changedParts() const; // since the knob was last drawn
    void repaintSoon();                                      // at the next frame of the screen

    QBasicTimer repaintTimer_; // a change not drawn yet, when no other follows it
    // What the screen shows of the value and the second mark.
    struct Drawn {
        bool valid = false;
        int value = 0;
        bool markShown = false;
        int mark = 0;
    };
    Drawn drawn_;
    static QElapsedTimer& frameClock();
    QPixmap background_; // the parent's painting under the knob; null until needed
    // All that the face's picture depends on.
    struct Face {
        QSize size;
        qreal ratio;
        bool enabled, keyTurning;
        qint64 palette;
        QFont font;
        int minimum, maximum, pageStep, allowedMinimum, allowedMaximum;
        bool operator==(const Face& o) const {
            return size == o.size && ratio == o.ratio && enabled == o.enabled &&
                   keyTurning == o.keyTurning && palette == o.palette && minimum == o.minimum &&
                   maximum == o.maximum && pageStep == o.pageStep &&
                   allowedMinimum == o.allowedMinimum && allowedMaximum == o.allowedMaximum &&
                   font == o.font;
        }
    };
    QPixmap face_; // the background and the scale; null until needed
    QPixmap cap_;  // the cap the needle turns on, drawn with the face
    QPointF capAt_;
    Face faceLook_{};

    bool keyTurning_ = false;
    bool dragging_ = false;
    bool pointerLost_ = false; // too near the centre to give a direction
    double lastPointer_ = 0;   // the pointer's direction, degrees
    double turned_ = 0;        // degrees turned since the press, clockwise
    int valueAtPress_ = 0;
    bool allowedSet_ = false;
    int allowedLow_ = 0;
    int allowedHigh_ = 0;
    bool markShown_ = false;
    int mark_ = 0;
};

// A two-state indicator (an LED) whose value only the program sets. It is a
// read-only check box to assistive technology: its state can be read there,
// and it offers no action.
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
    void nextCheckState() override {} // no click of any kind toggles it

private:
    QColor onColor_{0x2e, 0xcc, 0x40};
};
