#include "servoview.h"

#include "window.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace board {

ServoView::ServoView(int channel, const Servo& servo, QWidget* parent)
    : QWidget(parent), channel_(channel), servo_(servo) {
    setMinimumSize(96, 100);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setAccessibleName(BoardWindow::tr("舵机 %1").arg(channel));
    // Every pixel comes from the picture or is drawn over it: nothing
    // beneath needs to be painted first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    shown_ = current();
}

void ServoView::refresh() {
    const Shown now = current();
    if (now == shown_)
        return;
    QRegion dirty;
    if (now.angle != shown_.angle)
        dirty += hornRect(shown_.angle) | hornRect(now.angle);
    if (now.target != shown_.target || now.moving != shown_.moving) {
        if (shown_.moving)
            dirty += markRect(shown_.target);
        if (now.moving)
            dirty += markRect(now.target);
    }
    if (text(now) != text(shown_))
        dirty += textRect();
    shown_ = now;
    update(dirty);
}

void ServoView::paintEvent(QPaintEvent* event) {
    const qreal ratio = devicePixelRatioF();
    if (background_.isNull() || background_.size() != size() * ratio) {
        drawBackground(ratio);
        drawHorn(ratio);
    }
    QPainter p(this);
    for (const QRect& r : event->region())
        p.drawPixmap(r, background_,
                     QRectF(QPointF(r.topLeft()) * ratio, QSizeF(r.size()) * ratio));
    p.setRenderHint(QPainter::Antialiasing);

    // Where it is heading.
    const QPointF pivot = this->pivot();
    const double radius = this->radius();
    p.setPen(Qt::NoPen);
    if (shown_.moving && event->region().intersects(markRect(shown_.target))) {
        const QPointF d = direction(shown_.target);
        p.setBrush(QColor(0xd9, 0x30, 0x25));
        fillBar(p, pivot + d * radius * 0.8, pivot + d * radius * 1.02, 1.5, 1.5);
    }

    // The horn, turned to its angle: its picture points to 180 degrees.
    // Its edges are smooth in the picture, whose border is clear: with
    // antialiasing off the turned picture is blended in fewer spans, on
    // this thread rather than spread over the painter's worker threads.
    if (event->region().intersects(hornRect(shown_.angle))) {
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.translate(pivot);
        p.rotate(shown_.angle - 180.0);
        p.drawImage(hornOrigin_, horn_);
        p.resetTransform();
    }

    if (event->region().intersects(textRect())) {
        // The angle, and while it moves where to: "120° → 150°".
        const QStaticText& angle = piece(angleTexts_, std::lround(shown_.angle), false);
        const QStaticText* target =
            shown_.moving ? &piece(targetTexts_, shown_.target, true) : nullptr;
        const double width = angle.size().width() + (target ? target->size().width() : 0);
        const QRect r = textRect();
        const QPointF at((r.width() - width) / 2,
                         r.top() + (r.height() - angle.size().height()) / 2);
        p.setFont(boldFont());
        p.setPen(palette().color(QPalette::WindowText));
        p.drawStaticText(at, angle);
        if (target)
            p.drawStaticText(at + QPointF(angle.size().width(), 0), *target);
    }
}

void ServoView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    switch (event->type()) {
    case QEvent::FontChange:
        angleTexts_.clear();
        targetTexts_.clear();
        [[fallthrough]];
    case QEvent::LanguageChange:
        // Its name, and the title in its picture.
        setAccessibleName(BoardWindow::tr("舵机 %1").arg(channel_));
        [[fallthrough]];
    case QEvent::PaletteChange:
    case QEvent::StyleChange:
    case QEvent::EnabledChange:
        background_ = QPixmap();
        update();
        break;
    default: break;
    }
}

ServoView::Shown ServoView::current() const {
    return {std::round(servo_.angle() * 10) / 10, servo_.target(), servo_.moving()};
}

QString ServoView::text(const Shown& s) {
    QString t = QStringLiteral("%1°").arg(std::lround(s.angle));
    if (s.moving)
        t += QStringLiteral(" → %1°").arg(s.target);
    return t;
}

QFont ServoView::boldFont() const {
    QFont bold = font();
    bold.setBold(true);
    return bold;
}

const QStaticText& ServoView::piece(std::map<int, QStaticText>& texts, int value,
                                    bool target) const {
    auto it = texts.find(value);
    if (it == texts.end()) {
        QStaticText t(target ? QStringLiteral(" → %1°").arg(value)
                             : QStringLiteral("%1°").arg(value));
        t.setTextFormat(Qt::PlainText);
        t.prepare(QTransform(), boldFont());
        it = texts.emplace(value, std::move(t)).first;
    }
    return it->second;
}

QRectF ServoView::area() const {
    const int textH = textHeight();
    return QRectF(rect()).adjusted(8, textH + 8, -8, -textH - 10);
}

double ServoView::radius() const {
    const QRectF a = area();
    return std::min(a.width() / 2.0, a.height() * 0.7);
}

QPointF ServoView::pivot() const {
    const QRectF a = area();
    return {a.center().x(), a.top() + radius() + 2};
}

QRect ServoView::textRect() const {
    const int textH = textHeight();
    return {0, height() - textH - 4, width(), textH};
}

QRect ServoView::hornRect(double angle) const {
    if (angle < 0)
        return {};
    const double r = radius(), hub = r * 0.16, end = r * 0.07;
    const QPointF c = pivot(), tip = c + direction(angle) * r * 0.74;
    const QRectF box = QRectF(c - QPointF(hub, hub), QSizeF(2 * hub, 2 * hub))
                           .united(QRectF(tip - QPointF(end, end), QSizeF(2 * end, 2 * end)));
    return box.adjusted(-kOutline - 2, -kOutline - 2, kOutline + 2, kOutline + 2).toAlignedRect();
}

QRect ServoView::markRect(int target) const {
    if (target < 0)
        return {};
    const double r = radius();
    const QPointF d = direction(target), c = pivot();
    return QRectF(c + d * r * 0.8, c + d * r * 1.02)
        .normalized()
        .adjusted(-4, -4, 4, 4)
        .toAlignedRect();
}

void ServoView::drawBackground(qreal ratio) {
    background_ = QPixmap(size() * ratio);
    background_.setDevicePixelRatio(ratio);
    background_.fill(palette().color(QPalette::Window));
    QPainter p(&background_);
    if (QWidget* parent = parentWidget())
        parent->render(&p, QPoint(), QRegion(geometry()), QWidget::DrawWindowBackground);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette& pal = palette();
    const int textH = textHeight();
    const double radius = this->radius();
    const QPointF pivot = this->pivot();

    p.setPen(pal.color(QPalette::WindowText));
    p.drawText(QRect(0, 2, width(), textH), Qt::AlignCenter,
               BoardWindow::tr("通道 %1").arg(channel_));

    // The servo's case, under its output shaft.
    const QRectF body(pivot.x() - radius * 0.5, pivot.y() - radius * 0.24, radius * 1.0,
                      radius * 0.46);
    const QRectF ears = body.adjusted(-radius * 0.2, radius * 0.12, radius * 0.2, -radius * 0.2);
    p.setPen(QPen(QColor(0x1f, 0x2a, 0x38), kOutline));
    p.setBrush(QColor(0x33, 0x4e, 0x6e));
    p.drawRoundedRect(ears, 2, 2);
    p.drawRoundedRect(body, 4, 4);

    // The scale: 0 at the left, 90 straight up, 180 at the right.
    p.setPen(QPen(pal.color(QPalette::Mid), 1.2));
    p.setBrush(Qt::NoBrush);
    const QRectF arc(pivot.x() - radius, pivot.y() - radius, 2 * radius, 2 * radius);
    p.drawArc(arc, 0, 180 * 16);
    for (int a = MIN_ANGLE; a <= MAX_ANGLE; a += 30) {
        const QPointF d = direction(a);
        const double inner = a % 90 == 0 ? 0.86 : 0.92;
        p.drawLine(pivot + d * radius * inner, pivot + d * radius);
    }
}

void ServoView::drawHorn(qreal ratio) {
    const double r = radius(), hub = r * 0.16, end = r * 0.07, length = r * 0.74;
    const double margin = kOutline + 2;
    hornOrigin_ = QPointF(-hub - margin, -hub - margin);
    const QSizeF size(length + end + hub + 2 * margin, 2 * (hub + margin));
    horn_ = QImage((size * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    horn_.setDevicePixelRatio(ratio);
    horn_.fill(Qt::transparent);
    QPainter p(&horn_);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.translate(-hornOrigin_);
    const QPointF tip(length, 0);
    p.setBrush(QColor(0x20, 0x20, 0x20));
    fillBar(p, QPointF(), tip, hub + kOutline, end + kOutline);
    p.setBrush(QColor(0xf4, 0xf1, 0xe8));
    fillBar(p, QPointF(), tip, hub, end);
    p.setBrush(QColor(0x55, 0x55, 0x55));
    for (double at : {0.45, 0.65, 1.0})
        p.drawEllipse(tip * at, end * 0.45, end * 0.45);
    p.setBrush(QColor(0x20, 0x20, 0x20));
    p.drawEllipse(QPointF(), hub * 0.4, hub * 0.4);
}

void ServoView::fillBar(QPainter& p, QPointF a, QPointF b, double ra, double rb) {
    const QPointF along = b - a;
    const double length = std::hypot(along.x(), along.y());
    if (length > 0) {
        const QPointF n(-along.y() / length, along.x() / length);
        p.drawPolygon(QPolygonF{a + n * ra, b + n * rb, b - n * rb, a - n * ra});
    }
    p.drawEllipse(a, ra, ra);
    p.drawEllipse(b, rb, rb);
}

QPointF ServoView::direction(double angle) {
    const double r = (180.0 - angle) * 3.14159265358979323846 / 180.0;
    return {std::cos(r), -std::sin(r)};
}

} // namespace board
