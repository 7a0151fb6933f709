/*
 * Draws and handles input for two controls: a dial with its value in bold in the margin beside it,
 * and a lamp painted in place of a check box's usual look. The dial keeps Qt's own painting and
 * dragging and adds to them, while the lamp paints itself whole and takes no mouse or keyboard
 * input. The setters for the lamp's colour and the dial's allowed range store their values and
 * request a repaint.
 */
#include "widgets.h"

#include <QKeyEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace {
constexpr int kNumberWidth = 44; // room for "-180" beside the dial
}

Knob::Knob(QWidget* parent) : QDial(parent) {
    setNotchesVisible(true);
    setWrapping(false);
    setFocusPolicy(Qt::StrongFocus);
}

// The number's room is counted on both sides because the dial sits centred: 96 + 2 * 44 = 184 wide
// leaves 44 to its right.
QSize Knob::sizeHint() const { return {96 + 2 * kNumberWidth, 96}; }
QSize Knob::minimumSizeHint() const { return {64 + 2 * kNumberWidth, 64}; }

void Knob::paintEvent(QPaintEvent* event) {
    // The dial is drawn centred in its square, so the margins to either side
    // are free: the value goes in the right one. Drawing it there keeps the
    // dial's own mapping from pointer position to value untouched.
    QDial::paintEvent(event);
    QPainter p(this);
    const int side = std::min(width(), height());
    // Right edge of the centred square: at 184 by 96, (184 + 96) / 2 = 140, so the number's box
    // starts at 142 and is 42 wide.
    const int right = (width() + side) / 2;
    QRect box(right + 2, 0, width() - right - 2, height());
    QFont f = font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.25);
    p.setFont(f);
    p.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    p.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, QString::number(value()));
}

// An ignored event goes on to the parent widget, so a scrolling parent can still use the wheel
// over a knob.
void Knob::wheelEvent(QWheelEvent* event) { event->ignore(); }

void Knob::keyPressEvent(QKeyEvent* event) {
    if (keyTurning_)
        QDial::keyPressEvent(event);
    else
        event->ignore();
}

Led::Led(QWidget* parent) : QCheckBox(parent) {
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void Led::setOnColor(const QColor& c) {
    onColor_ = c;
    update();
}

QSize Led::sizeHint() const {
    const QFontMetrics fm(font());
    const int d = fm.height() + 4;
    return {d + 6 + fm.horizontalAdvance(text()), d};
}

void Led::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int d = std::min(height(), QFontMetrics(font()).height() + 4) - 2;
    QRectF lamp(1, (height() - d) / 2.0, d, d);
    const QColor on = isChecked() ? onColor_ : QColor(0x55, 0x55, 0x55);
    QRadialGradient g(lamp.center() - QPointF(d / 5.0, d / 5.0), d / 1.5);
    g.setColorAt(0, on.lighter(isChecked() ? 170 : 130));
    g.setColorAt(1, on);
    p.setBrush(g);
    p.setPen(QPen(QColor(0x30, 0x30, 0x30), 1));
    p.drawEllipse(lamp);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(QRect(d + 6, 0, width() - d - 6, height()), Qt::AlignLeft | Qt::AlignVCenter,
               text());
}

void Knob::setAllowedRange(int low, int high) {
    low = std::clamp(low, minimum(), maximum());
    high = std::clamp(high, minimum(), maximum());
    allowedLow_ = std::min(low, high);
    allowedHigh_ = std::max(low, high);
    allowedSet_ = true;
    update();
}

// Until a range is set this follows the dial's own minimum, even if that changes later.
int Knob::allowedMinimum() const { return allowedSet_ ? allowedLow_ : minimum(); }

int Knob::allowedMaximum() const { return allowedSet_ ? allowedHigh_ : maximum(); }
