#include "widgets.h"

#include "panel/controls.h"
#include "rte/underparent.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QScreen>
#include <QSignalBlocker>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kMargin = 4;
// The scale above its centre and the needle's cap below it: the knob is
// this many radii high.
constexpr double kHeightInRadii = 1.3;
const QColor kKeyControlColour(0xe8, 0x7a, 0x00);
const QColor kAllowedColour(0x2e, 0x9d, 0x4f);    // the part of the scale a knob may be turned to
const QColor kSecondMarkColour(0x1f, 0x5f, 0xbf); // where the servo was sent, when not yet there

QFont numberFont(const QFont& base) {
    QFont f = base;
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.25);
    return f;
}

QString degrees(int value) { return QStringLiteral("%1°").arg(value); }

// The numbers at the ends and the middle of a knob's scale.
QFont scaleFont(const QFont& base) {
    QFont f = base;
    f.setPointSizeF(f.pointSizeF() * 0.8);
    return f;
}

// On the screen, y grows downwards: a direction counter-clockwise from the
// right is (cos, -sin).
QPointF direction(double screenDegrees) {
    const double r = screenDegrees * kPi / 180.0;
    return {std::cos(r), -std::sin(r)};
}

// What assistive technology sees of a knob: a dial with a value that it may
// set only as a key would.
class KnobAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit KnobAccessible(Knob* knob) : QAccessibleWidget(knob, QAccessible::Dial) {}
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value)
            return degrees(knob()->value());
        return QAccessibleWidget::text(t);
    }
    QVariant currentValue() const override { return knob()->value(); }
    void setCurrentValue(const QVariant& value) override {
        bool ok = false;
        const int v = value.toInt(&ok);
        if (ok)
            knob()->setValueAsKey(v);
    }
    QVariant maximumValue() const override { return knob()->maximum(); }
    QVariant minimumValue() const override { return knob()->minimum(); }
    QVariant minimumStepSize() const override { return knob()->singleStep(); }

private:
    Knob* knob() const { return static_cast<Knob*>(widget()); }
};

// A lamp to assistive technology: a check box whose state can be read and
// that offers nothing to do.
class LedAccessible : public QAccessibleWidget {
public:
    explicit LedAccessible(Led* led) : QAccessibleWidget(led, QAccessible::CheckBox) {}
    QAccessible::State state() const override {
        QAccessible::State st = QAccessibleWidget::state();
        st.checkable = true;
        st.checked = static_cast<Led*>(widget())->isChecked();
        st.readOnly = true;
        return st;
    }
    QString text(QAccessible::Text t) const override {
        QString s = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && s.isEmpty())
            s = static_cast<Led*>(widget())->text();
        return s;
    }
    QStringList actionNames() const override { return {}; }
    void doAction(const QString&) override {}
};

QAccessibleInterface* accessibleFor(const QString& className, QObject* object) {
    if (className == QLatin1String("Knob"))
        return new KnobAccessible(static_cast<Knob*>(object));
    if (className == QLatin1String("Led"))
        return new LedAccessible(static_cast<Led*>(object));
    return nullptr;
}

void installAccessibility() {
    static const bool installed = (QAccessible::installFactory(accessibleFor), true);
    (void)installed;
}

} // namespace

Knob::Knob(QWidget* parent) : QDial(parent) {
    installAccessibility();
    setWrapping(false);
    setFocusPolicy(Qt::StrongFocus);
}

bool Knob::event(QEvent* event) {
    const bool result = QDial::event(event);
    // Set once the style has polished the knob, which clears it.
    if (event->type() == QEvent::Polish)
        setAttribute(Qt::WA_OpaquePaintEvent);
    return result;
}

Knob::~Knob() {
    if (keyTurning_ && qApp)
        qApp->removeEventFilter(this);
}

// Measured once for a font, for all the knobs in it: every value set and
// every drawing asks for the layout, and each measuring costs fonts of
// other sizes.
const Knob::Metrics& Knob::metrics() const {
    static Metrics measured;
    if (!measured.measured || measured.font != font()) {
        measured.font = font();
        measured.numberWidth = QFontMetrics(numberFont(font())).horizontalAdvance(degrees(888)) + 6;
        measured.labelHeight = QFontMetrics(scaleFont(font())).height();
        measured.numberHeight = QFontMetrics(numberFont(font())).height();
        measured.measured = true;
    }
    return measured;
}

int Knob::numberWidth() const { return metrics().numberWidth; }

int Knob::scaleLabelHeight() const { return metrics().labelHeight; }

// Radii of 70 and 50 pixels, and a line above the scale for its middle number.
QSize Knob::sizeHint() const {
    return {140 + numberWidth() + 2 * int(kMargin), 100 + scaleLabelHeight()};
}
QSize Knob::minimumSizeHint() const {
    return {100 + numberWidth() + 2 * int(kMargin), 73 + scaleLabelHeight()};
}

Knob::Layout Knob::layout() const {
    const double nw = numberWidth(), label = scaleLabelHeight();
    const double r = std::max(8.0, std::min((width() - nw - 2 * kMargin) / 2.0,
                                            (height() - 2 * kMargin - label) / kHeightInRadii));
    // The scale and the number beside it, centred together, the scale's
    // middle number above it.
    const double left = (width() - (2 * r + nw)) / 2.0;
    const double top = (height() - kHeightInRadii * r - label) / 2.0 + label;
    Layout l;
    l.pivot = QPointF(left + r, top + r);
    l.radius = r;
    l.number = QRectF(left + 2 * r + 4, 0, nw, height());
    return l;
}

QPointF Knob::pivot() const { return layout().pivot; }
double Knob::radius() const { return layout().radius; }

double Knob::screenAngle(double v) const {
    const double span = maximum() - minimum();
    const double share = span > 0 ? (v - minimum()) / span : 0.5;
    return 180.0 - 180.0 * share;
}

// A paced move sets a knob hundreds of times a second; the screen shows
// some sixty pictures a second, and every drawing costs the panel's thread
// time that the line's frames need. So the knobs are drawn together, at most
// once a frame of the screen: a change that comes when a drawing is due
// is drawn at once, in the same turn of the event loop as whatever changed
// the knob (a move's tick, say), so that drawing wakes the program up no
// more often than the changes do; a timer draws a change that no other
// follows, a little after its drawing was due.
void Knob::sliderChange(SliderChange change) {
    if (change != SliderValueChange) {
        QDial::sliderChange(change);
        return;
    }
    repaintSoon();
}

namespace {
constexpr int kLastChangeLateMs = 10; // at most this much after it was due
qint64 lastKnobPaintAt = -1;           // on Knob::frameClock(), any knob's
} // namespace

void Knob::repaintSoon() {
    const qint64 now = frameClock().elapsed();
    const QScreen* s = screen();
    const double rate = s && s->refreshRate() >= 1 ? s->refreshRate() : 60.0;
    const auto intervalMs = static_cast<qint64>(std::ceil(1000.0 / rate));
    const qint64 due = lastKnobPaintAt < 0 ? now : lastKnobPaintAt + intervalMs;
    if (now >= due) {
        repaintTimer_.stop();
        update(changedParts());
        return;
    }
    if (!repaintTimer_.isActive())
        repaintTimer_.start(static_cast<int>(due - now) + kLastChangeLateMs, Qt::PreciseTimer,
                            this);
}

QElapsedTimer& Knob::frameClock() {
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock;
}

void Knob::timerEvent(QTimerEvent* event) {
    if (event->timerId() != repaintTimer_.timerId()) {
        QDial::timerEvent(event);
        return;
    }
    repaintTimer_.stop();
    update(changedParts());
}

// The parent is drawn under the knob once, for as long as the knob keeps its
// place, size and looks.
void Knob::resizeEvent(QResizeEvent* event) {
    background_ = QPixmap();
    face_ = QPixmap();
    QDial::resizeEvent(event);
}

void Knob::moveEvent(QMoveEvent* event) {
    background_ = QPixmap();
    face_ = QPixmap();
    QDial::moveEvent(event);
}

void Knob::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange ||
        event->type() == QEvent::ParentChange) {
        background_ = QPixmap();
        face_ = QPixmap();
    }
    QDial::changeEvent(event);
}

void Knob::paintBackground(QPainter& p) {
    if (!parentWidget()) {
        p.fillRect(rect(), palette().window());
        return;
    }
    if (background_.isNull() || background_.devicePixelRatio() != devicePixelRatioF())
        background_ = rte::pictureUnder(this);
    p.drawPixmap(0, 0, background_);
}

// What stays while the knob turns: what stands under it, the scale, its
// numbers and the allowed arc, drawn once for as long as they look the same.
void Knob::paintFace(QPainter& p, const Layout& l) {
    const double r = l.radius;
    const QPalette::ColorGroup group = isEnabled() ? QPalette::Active : QPalette::Disabled;
    Face look{size(),          devicePixelRatioF(), isEnabled(), keyTurning_, palette().cacheKey(),
              font(),          minimum(),           maximum(),   pageStep(),  allowedMinimum(),
              allowedMaximum()};
    if (!face_.isNull() && look == faceLook_) {
        p.drawPixmap(0, 0, face_);
        return;
    }
    face_ = QPixmap(size() * look.ratio);
    face_.setDevicePixelRatio(look.ratio);
    face_.fill(palette().color(QPalette::Window)); // opaque: see rte::pictureUnder
    faceLook_ = look;
    QPainter f(&face_);
    paintBackground(f);
    f.setRenderHint(QPainter::Antialiasing);

    // The scale: an arc over the whole range, a tick every page step and
    // longer ones at both ends and the middle.
    const QRectF arc(l.pivot.x() - r, l.pivot.y() - r, 2 * r, 2 * r);
    const double from = screenAngle(maximum()), to = screenAngle(minimum());
    f.setBrush(Qt::NoBrush);
    f.setPen(QPen(keyTurning_ ? kKeyControlColour : palette().color(group, QPalette::Mid),
                  keyTurning_ ? 3.0 : 1.2));
    f.drawArc(arc, int(std::lround(from * 16)), int(std::lround((to - from) * 16)));
    f.setPen(QPen(palette().color(group, QPalette::Mid), 1.2));
    const long long span = static_cast<long long>(maximum()) - minimum();
    const long long step = std::max({static_cast<long long>(pageStep()), span / 72, 1LL});
    const long long middle = minimum() + (static_cast<long long>(maximum()) - minimum()) / 2;
    for (long long v = minimum();; v += step) {
        const long long at = std::min(v, static_cast<long long>(maximum()));
        const bool major = at == minimum() || at == middle || at == maximum();
        const QPointF d = direction(screenAngle(static_cast<double>(at)));
        f.drawLine(l.pivot + d * r * (major ? 0.84 : 0.91), l.pivot + d * r);
        if (at >= maximum())
            break;
    }
    // Its numbers: the middle above the scale, the ends under them.
    f.setFont(scaleFont(font()));
    f.setPen(palette().color(group, QPalette::WindowText));
    const double label = scaleLabelHeight();
    f.drawText(QRectF(l.pivot.x() - r, l.pivot.y() - r - label - 1, 2 * r, label),
               Qt::AlignHCenter | Qt::AlignBottom, QString::number(middle));
    const QRectF below(l.pivot.x() - r - 1, l.pivot.y() + 2, 2 * r + 2, label);
    f.drawText(below, Qt::AlignLeft | Qt::AlignTop, QString::number(minimum()));
    f.drawText(below, Qt::AlignRight | Qt::AlignTop, QString::number(maximum()));
    // The allowed arc, inside the scale, with a stop at each end.
    if (allowedMinimum() > minimum() || allowedMaximum() < maximum()) {
        const double inner = r * 0.94;
        const QRectF allowed(l.pivot.x() - inner, l.pivot.y() - inner, 2 * inner, 2 * inner);
        const double a = screenAngle(allowedMaximum()), b = screenAngle(allowedMinimum());
        const QColor colour = isEnabled() ? kAllowedColour : palette().color(group, QPalette::Mid);
        f.setPen(QPen(colour, 4.0, Qt::SolidLine, Qt::FlatCap));
        f.drawArc(allowed, int(std::lround(a * 16)), int(std::lround((b - a) * 16)));
        f.setPen(QPen(colour, 2.0));
        for (double end : {a, b}) {
            const QPointF e = direction(end);
            f.drawLine(l.pivot + e * r * 0.78, l.pivot + e * r);
        }
    }
    f.end();
    p.drawPixmap(0, 0, face_);

    // The cap the needle turns on; under keyboard control, a coloured ring.
    const double cap = r * 0.2;
    const double reach = cap + 5;
    capAt_ = l.pivot - QPointF(reach, reach);
    cap_ = QPixmap(QSizeF(2 * reach, 2 * reach).toSize() * look.ratio);
    cap_.setDevicePixelRatio(look.ratio);
    cap_.fill(Qt::transparent);
    QPainter c(&cap_);
    c.setRenderHint(QPainter::Antialiasing);
    c.translate(-capAt_);
    QRadialGradient shade(l.pivot - QPointF(cap / 3, cap / 3), cap * 1.5);
    shade.setColorAt(0, palette().color(group, QPalette::Light));
    shade.setColorAt(1, palette().color(group, QPalette::Button));
    c.setBrush(shade);
    c.setPen(QPen(palette().color(group, QPalette::Dark), 1));
    c.drawEllipse(l.pivot, cap, cap);
    if (keyTurning_) {
        c.setBrush(Qt::NoBrush);
        c.setPen(QPen(kKeyControlColour, 3));
        c.drawEllipse(l.pivot, cap + 3, cap + 3);
    }
}

// Where the angle is written, whole pixels.
QRect Knob::numberArea(const Layout& l) const {
    const double lineHeight = metrics().numberHeight;
    return QRectF(l.number.x(), l.number.center().y() - lineHeight / 2 - 1, l.number.width(),
                  lineHeight + 2)
        .toAlignedRect();
}

// The needle pointing at a value, and the second mark at one: their
// outlines, shared by the drawing and by what a change draws again.
QPolygonF Knob::needleAt(const Layout& l, int v) const {
    const double r = l.radius;
    const QPointF d = direction(screenAngle(v));
    const QPointF n(-d.y(), d.x());
    const QPointF tip = l.pivot + d * r * 0.88;
    return QPolygonF({l.pivot + n * r * 0.06, tip + n * r * 0.015, tip - n * r * 0.015,
                      l.pivot - n * r * 0.06});
}

QLineF Knob::markAt(const Layout& l, int v) const {
    const QPointF e = direction(screenAngle(v));
    return {l.pivot + e * l.radius * 0.6, l.pivot + e * l.radius * 1.02};
}

// What a new value or second mark changes on the screen since the knob was
// last drawn: the needle where it was and where it is, the angle, the mark
// where it was and where it is; the whole knob until it has been drawn. Only
// the rectangle round these parts is drawn again (and copied to the screen).
QRegion Knob::changedParts() const {
    if (!drawn_.valid)
        return rect();
    const Layout l = layout();
    QRegion parts;
    // Beyond the outlines: the antialiased edges and the mark's round caps.
    const auto around = [](const QRectF& r, double margin) {
        return r.adjusted(-margin, -margin, margin, margin).toAlignedRect();
    };
    if (value() != drawn_.value) {
        parts += around(needleAt(l, drawn_.value).boundingRect(), 2);
        parts += around(needleAt(l, value()).boundingRect(), 2);
        parts += numberArea(l);
    }
    const bool markNow = markShown_ && mark_ != value();
    if (markNow != drawn_.markShown || (markNow && mark_ != drawn_.mark)) {
        const auto markRect = [&](int v) {
            const QLineF m = markAt(l, v);
            return around(QRectF(m.p1(), m.p2()).normalized(), 3);
        };
        if (drawn_.markShown)
            parts += markRect(drawn_.mark);
        if (markNow)
            parts += markRect(mark_);
    }
    // One rectangle round them all: every drawing of the knob is clipped to
    // what is drawn again, and the toolkit draws into a plain rectangle and
    // copies it to the screen for much less than into several pieces; what
    // lies between them comes out as it was.
    return parts.boundingRect();
}

// The angle beside the scale. Laying a text out costs more than all the rest
// of a knob's drawing, and a turning knob shows the same few numbers again
// and again: each is drawn once, over the face, into a picture kept for as
// long as the face is, which is then copied whole. The text stands at the
// same place within the pixels as when drawn directly, so it looks the same.
void Knob::paintNumber(QPainter& p, const Layout& l, const QColor& ink) {
    const QRect area = numberArea(l);
    const int v = value();
    const QString key = QStringLiteral("kestrap-knob-number:%1:%2:%3")
                            .arg(face_.cacheKey())
                            .arg(v)
                            .arg(ink.rgba());
    QPixmap picture;
    if (!QPixmapCache::find(key, &picture)) {
        const qreal ratio = face_.devicePixelRatio();
        picture = QPixmap(area.size() * ratio);
        picture.setDevicePixelRatio(ratio);
        QPainter n(&picture);
        n.translate(-QPointF(area.topLeft()));
        n.drawPixmap(0, 0, face_);
        n.setRenderHint(QPainter::Antialiasing);
        n.setFont(numberFont(font()));
        n.setPen(ink);
        n.drawText(l.number, Qt::AlignLeft | Qt::AlignVCenter, degrees(v));
        n.end();
        QPixmapCache::insert(key, picture);
    }
    p.drawPixmap(area.topLeft(), picture);
}

void Knob::paintEvent(QPaintEvent* event) {
    lastKnobPaintAt = frameClock().elapsed();
    // What changed outside what is drawn now is drawn next; then the
    // screen shows the knob as it is.
    const QRegion left = changedParts() - event->region();
    drawn_ = {true, value(), markShown_ && mark_ != value(), mark_};
    if (!left.isEmpty())
        update(left);
    QPainter p(this);
    const Layout l = layout();
    paintFace(p, l);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette::ColorGroup group = isEnabled() ? QPalette::Active : QPalette::Disabled;
    // The needle and the angle stay dark when the knob is locked (during a
    // run), to be read from afar; the scale's paler colour says it is locked.
    const QColor ink = palette().color(QPalette::Active, QPalette::WindowText);

    // The second mark, a short bar across the scale, where it is not under
    // the needle.
    if (markShown_ && mark_ != value()) {
        p.setPen(QPen(isEnabled() ? kSecondMarkColour : palette().color(group, QPalette::Mid), 3.0,
                      Qt::SolidLine, Qt::RoundCap));
        p.drawLine(markAt(l, mark_));
    }

    // The needle, tapered, pointing at the value.
    QPainterPath needle;
    needle.addPolygon(needleAt(l, value()));
    needle.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(isEnabled() ? QColor(0xc0, 0x2b, 0x1e) : ink);
    p.drawPath(needle);

    // The cap the needle turns on, drawn with the face.
    p.drawPixmap(capAt_, cap_);

    paintNumber(p, l, ink);

    if (hasFocus()) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    }
}

void Knob::wheelEvent(QWheelEvent* event) { event->ignore(); }

void Knob::keyPressEvent(QKeyEvent* event) {
    const bool plain =
        !(event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier));
    const int key = event->key();
    if (plain && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
        setKeyTurning(true);
        event->accept();
        return;
    }
    if (plain && key == Qt::Key_Escape && (keyTurning_ || dragging_)) {
        dragging_ = false;
        setKeyTurning(false);
        event->accept();
        return;
    }
    if (!keyTurning_) {
        event->ignore();
        return;
    }
    // The key's new value, kept inside the allowed part of the range, is
    // the only one anyone hears of.
    const int before = value();
    int after = before;
    {
        const QSignalBlocker quiet(this);
        QDial::keyPressEvent(event);
        after = value();
        setValue(before);
    }
    setValue(permitted(after, before));
}

int Knob::permitted(int v, int from) const {
    // A knob that stands outside the allowed part (the limits came after it
    // was turned there) may go back towards it, never further out.
    return std::clamp(v, std::min(allowedMinimum(), from), std::max(allowedMaximum(), from));
}

void Knob::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // Where the pointer is says nothing about the value: only turning it
    // does.
    dragging_ = true;
    pointerLost_ = true;
    turned_ = 0;
    valueAtPress_ = value();
    follow(event->position());
    event->accept();
}

void Knob::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_ || !(event->buttons() & Qt::LeftButton)) {
        event->ignore();
        return;
    }
    follow(event->position());
    event->accept();
}

void Knob::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !dragging_) {
        event->ignore();
        return;
    }
    follow(event->position()); // the value is final before anyone hears of the release
    dragging_ = false;
    event->accept();
}

void Knob::follow(const QPointF& pos) {
    const Layout l = layout();
    const QPointF d = pos - l.pivot;
    // Near the centre the pointer's direction means nothing: it is picked up
    // afresh once the pointer is out again.
    if (std::hypot(d.x(), d.y()) < std::max(6.0, l.radius * 0.1)) {
        pointerLost_ = true;
        return;
    }
    const double pointer = std::atan2(-d.y(), d.x()) * 180.0 / kPi;
    if (pointerLost_) {
        lastPointer_ = pointer;
        pointerLost_ = false;
        return;
    }
    double step = lastPointer_ - pointer; // clockwise turns the value up
    while (step > 180)
        step -= 360;
    while (step <= -180)
        step += 360;
    lastPointer_ = pointer;
    const double span = maximum() - minimum();
    if (span <= 0)
        return;
    // At an end the knob stops, as against a stop: turning back moves it at
    // once.
    const double perDegree = span / 180.0;
    const int low = permitted(minimum(), valueAtPress_), high = permitted(maximum(), valueAtPress_);
    turned_ = std::clamp(turned_ + step, (low - valueAtPress_) / perDegree,
                         (high - valueAtPress_) / perDegree);
    setValue(valueAtPress_ + static_cast<int>(std::lround(turned_ * perDegree)));
}

bool Knob::setValueAsKey(int v) {
    if (!keyTurning_ || !isEnabled())
        return false;
    setValue(permitted(v, value()));
    return true;
}

void Knob::setKeyTurning(bool on) {
    if (on == keyTurning_)
        return;
    keyTurning_ = on;
    // While on, every left-button release in the application is seen, to
    // end it on one anywhere in this window.
    if (on)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
    update();
}

bool Knob::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        auto* w = qobject_cast<QWidget*>(watched);
        if (w && w->window() == window())
            setKeyTurning(false);
    }
    return false;
}

Led::Led(QWidget* parent) : QCheckBox(parent) {
    installAccessibility();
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

void Knob::setSecondMark(bool shown, int v) {
    v = shown ? std::clamp(v, minimum(), maximum()) : 0;
    // Only a mark that shows, or showed, needs a repaint.
    const bool showed = markShown_ && mark_ != value();
    markShown_ = shown;
    mark_ = v;
    if (showed || (shown && v != value()))
        repaintSoon();
}

int Knob::allowedMinimum() const { return allowedSet_ ? allowedLow_ : minimum(); }

int Knob::allowedMaximum() const { return allowedSet_ ? allowedHigh_ : maximum(); }

int Knob::sentValue() const { return markShown_ ? mark_ : int(NO_SENT_VALUE); }

void Knob::setSentValue(int value) { setSecondMark(value != NO_SENT_VALUE, value); }

// The other end gives way rather than the two crossing.
void Knob::setAllowedMinimum(int low) { setAllowedRange(low, std::max(low, allowedMaximum())); }

void Knob::setAllowedMaximum(int high) { setAllowedRange(std::min(allowedMinimum(), high), high); }
