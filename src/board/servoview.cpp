#include "servoview.h"

#include "window.h"

#include "rte/underparent.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace board {

// The pieces of the angle text ("120°" and " → 150°"), each drawn once as
// a picture: laying out and rasterizing the glyphs anew for every frame of
// the animation cost more than the rest of the frame.
struct ServoView::TextPictures {
    // Room beside the glyphs for what a bold glyph draws past its advance.
    static constexpr int kMargin = 2;
    struct Piece {
        QImage image; // its text starts kMargin pixels in
        double width = 0;
    };

    TextPictures(const QFont& f, QRgb c, qreal r)
        : font(f), color(c), ratio(r), lineHeight(QFontMetricsF(f).height()) {}

    const Piece& piece(int value, bool target) {
        value = std::clamp<int>(value, MIN_ANGLE, MAX_ANGLE);
        Piece& piece = (target ? targets : angles)[value];
        if (piece.image.isNull()) {
            const QString text =
                target ? QStringLiteral(" → %1°").arg(value) : QStringLiteral("%1°").arg(value);
            const QFontMetricsF metrics(font);
            piece.width = metrics.horizontalAdvance(text);
            const QSizeF size(std::ceil(piece.width) + 2 * kMargin, std::ceil(lineHeight));
            piece.image = QImage((size * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
            piece.image.setDevicePixelRatio(ratio);
            piece.image.fill(Qt::transparent);
            QPainter p(&piece.image);
            p.setFont(font);
            p.setPen(QColor::fromRgba(color));
            p.drawText(QPointF(kMargin, metrics.ascent()), text);
        }
        return piece;
    }

    const QFont font;
    const QRgb color;
    const qreal ratio;
    const double lineHeight;
    Piece angles[MAX_ANGLE + 1], targets[MAX_ANGLE + 1];
};

ServoView::ServoView(int channel, const Servo& servo, QWidget* parent)
    : QWidget(parent), channel_(channel), servo_(servo) {
    setMinimumSize(96, 100);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setAccessibleName(BoardWindow::tr("舵机 %1").arg(channel));
    // Every pixel comes from the picture or is drawn over it: nothing
    // beneath needs to be painted first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    shown_ = current();
    measure();
}

void ServoView::measure() {
    textHeight_ = QFontMetrics(font()).height();
    const QRectF area = QRectF(rect()).adjusted(8, textHeight_ + 8, -8, -textHeight_ - 10);
    radius_ = std::min(area.width() / 2.0, area.height() * 0.7);
    pivot_ = {area.center().x(), area.top() + radius_ + 2};
    background_ = QPixmap();
}

ServoView::TextPictures& ServoView::textPictures(qreal ratio) {
    const QFont font = boldFont();
    const QRgb color = palette().color(QPalette::WindowText).rgba();
    if (texts_ && texts_->ratio == ratio && texts_->color == color && texts_->font == font)
        return *texts_;
    // Every set of pictures some view still uses.
    static std::vector<std::weak_ptr<TextPictures>> sets;
    sets.erase(std::remove_if(sets.begin(), sets.end(), [](const auto& w) { return w.expired(); }),
               sets.end());
    std::shared_ptr<TextPictures> found;
    for (const auto& w : sets) {
        auto set = w.lock();
        if (set && set->ratio == ratio && set->color == color && set->font == font)
            found = set;
    }
    if (!found) {
        found = std::make_shared<TextPictures>(font, color, ratio);
        sets.push_back(found);
    }
    texts_ = found;
    return *texts_;
}

void ServoView::refresh() {
    const Shown now = current();
    if (now == shown_)
        return;
    // Two rectangles at most, what turned and the text: a frame's region
    // of many small pieces costs more to copy, clip and send to the screen
    // than the few more pixels of their bounds.
    QRect turned;
    if (now.angle != shown_.angle)
        turned = hornRect(shown_.angle).united(hornRect(now.angle));
    if (now.target != shown_.target || now.moving != shown_.moving) {
        if (shown_.moving)
            turned = turned.united(markRect(shown_.target));
        if (now.moving)
            turned = turned.united(markRect(now.target));
    }
    QRegion dirty(turned);
    if (textDiffers(now, shown_))
        dirty += textRect();
    shown_ = now;
    update(dirty);
}

void ServoView::paintEvent(QPaintEvent* event) {
    const qreal ratio = devicePixelRatioF();
    if (background_.isNull() || background_.size() != size() * ratio) {
        drawBackground(ratio);
        drawTurningParts(ratio);
    }
    QPainter p(this);
    // One copy over the bounds of what changed: the painter keeps it to the
    // changed parts themselves.
    const QRect r = event->region().boundingRect();
    p.drawPixmap(r, background_, QRectF(QPointF(r.topLeft()) * ratio, QSizeF(r.size()) * ratio));
    const QPointF pivot = this->pivot();
    // Where it is heading, and the horn, turned to their angles: their
    // pictures point to 180 degrees. Their edges are smooth in the pictures,
    // whose borders are clear: with antialiasing off a turned picture is
    // blended in fewer spans, on this thread rather than spread over the
    // painter's worker threads.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const auto drawTurned = [&](const QImage& picture, QPointF origin, double angle) {
        p.translate(pivot);
        p.rotate(angle - 180.0);
        p.drawImage(origin, picture);
        p.resetTransform();
    };
    if (shown_.moving && event->region().intersects(markRect(shown_.target)))
        drawTurned(mark_, markOrigin_, shown_.target);
    if (event->region().intersects(hornRect(shown_.angle)))
        drawTurned(horn_, hornOrigin_, shown_.angle);

    if (event->region().intersects(textRect())) {
        // The angle, and while it moves where to: "120° → 150°".
        TextPictures& texts = textPictures(ratio);
        const TextPictures::Piece& angle = texts.piece(std::lround(shown_.angle), false);
        const TextPictures::Piece* target =
            shown_.moving ? &texts.piece(shown_.target, true) : nullptr;
        const double width = angle.width + (target ? target->width : 0);
        const QRect r = textRect();
        const double left = (r.width() - width) / 2 - TextPictures::kMargin;
        const int top =
            static_cast<int>(std::lround(r.top() + (r.height() - texts.lineHeight) / 2));
        p.drawImage(QPoint(static_cast<int>(std::lround(left)), top), angle.image);
        if (target)
            p.drawImage(QPoint(static_cast<int>(std::lround(left + angle.width)), top),
                        target->image);
    }
}

void ServoView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    switch (event->type()) {
    case QEvent::FontChange: measure(); [[fallthrough]];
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

bool ServoView::textDiffers(const Shown& a, const Shown& b) {
    return std::lround(a.angle) != std::lround(b.angle) || a.moving != b.moving ||
           (a.moving && a.target != b.target);
}

QFont ServoView::boldFont() const {
    QFont bold = font();
    bold.setBold(true);
    return bold;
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
    background_ = rte::pictureUnder(this);
    if (background_.isNull()) {
        background_ = QPixmap(size() * ratio);
        background_.setDevicePixelRatio(ratio);
        background_.fill(palette().color(QPalette::Window));
    }
    QPainter p(&background_);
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

namespace {

QImage clearPicture(QSizeF size, qreal ratio) {
    QImage picture((size * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    return picture;
}

// Smooth filled shapes, no outline, the picture's top left corner at origin.
void startShape(QPainter& p, QPointF origin) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.translate(-origin);
}

} // namespace

void ServoView::drawTurningParts(qreal ratio) {
    const double r = radius(), hub = r * 0.16, end = r * 0.07, length = r * 0.74;
    const double margin = kOutline + 2;
    hornOrigin_ = QPointF(-hub - margin, -hub - margin);
    const QSizeF size(length + end + hub + 2 * margin, 2 * (hub + margin));
    horn_ = clearPicture(size, ratio);
    QPainter p(&horn_);
    startShape(p, hornOrigin_);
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
    p.end();

    // The mark where the servo is heading, a short red bar at the scale.
    const double bar = 1.5;
    markOrigin_ = QPointF(r * 0.8 - bar - margin, -bar - margin);
    const QSizeF markSize(r * 0.22 + 2 * (bar + margin), 2 * (bar + margin));
    mark_ = clearPicture(markSize, ratio);
    QPainter m(&mark_);
    startShape(m, markOrigin_);
    m.setBrush(QColor(0xd9, 0x30, 0x25));
    fillBar(m, QPointF(r * 0.8, 0), QPointF(r * 1.02, 0), bar, bar);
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
