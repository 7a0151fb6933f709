#include "widgets.h"

#include <QKeyEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStyleOptionSlider>
#include <QWheelEvent>
#include <cmath>
#include <cstdint>

#ifdef __linux__
#include <QSocketNotifier>
#include <sys/timerfd.h>
#include <unistd.h>
#endif

namespace {
constexpr int kNumberWidth = 44; // room for "-180" beside the dial
}

Knob::Knob(QWidget* parent) : QDial(parent) {
    setNotchesVisible(true);
    setWrapping(false);
    setFocusPolicy(Qt::StrongFocus);
}

QSize Knob::sizeHint() const { return {96 + 2 * kNumberWidth, 96}; }
QSize Knob::minimumSizeHint() const { return {64 + 2 * kNumberWidth, 64}; }

void Knob::paintEvent(QPaintEvent*) {
    // The dial is drawn in a square centred in the knob, leaving room for
    // the value on its right however the knob is stretched. The dial maps
    // the pointer by its angle about the knob's centre, which stays the same.
    const int side = std::max(16, std::min(height(), width() - 2 * kNumberWidth));
    QStyleOptionSlider option;
    initStyleOption(&option);
    option.rect = QRect((width() - side) / 2, (height() - side) / 2, side, side);
    QPainter p(this);
    style()->drawComplexControl(QStyle::CC_Dial, &option, &p, this);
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

TimerControl::TimerControl(QWidget* parent) : QWidget(parent) {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(intervalMs_);
    connect(&timer_, &QTimer::timeout, this, &TimerControl::ticked);
#ifdef __linux__
    timerFd_ = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (timerFd_ >= 0) {
        notifier_ = new QSocketNotifier(timerFd_, QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, &TimerControl::kernelTimerFired);
    }
#endif
    QWidget::setVisible(false);
}

TimerControl::~TimerControl() {
#ifdef __linux__
    delete notifier_; // before its descriptor goes
    if (timerFd_ >= 0)
        ::close(timerFd_);
#endif
}

void TimerControl::setInterval(double seconds) {
    interval_ = seconds;
    const double ms = std::isfinite(seconds) ? std::round(seconds * 1000.0) : 1.0;
    intervalMs_ = static_cast<int>(std::clamp(ms, 1.0, 2147483647.0));
    if (timerFd_ < 0)
        timer_.setInterval(intervalMs_); // a running QTimer starts again by itself
    else if (running_)
        arm();
}

void TimerControl::setTimerEnabled(bool on) {
    if (on == running_)
        return;
    running_ = on;
    if (timerFd_ < 0) {
        if (on)
            timer_.start();
        else
            timer_.stop();
        return;
    }
    arm();
}

void TimerControl::arm() {
#ifdef __linux__
    // Setting the timer again also forgets expirations not yet read.
    itimerspec spec{};
    if (running_) {
        const long long ns = static_cast<long long>(intervalMs_) * 1000000;
        spec.it_interval.tv_sec = static_cast<time_t>(ns / 1000000000);
        spec.it_interval.tv_nsec = static_cast<long>(ns % 1000000000);
        spec.it_value = spec.it_interval;
    }
    timerfd_settime(timerFd_, 0, &spec, nullptr);
#endif
}

void TimerControl::kernelTimerFired() {
#ifdef __linux__
    std::uint64_t expirations = 0;
    // Nothing to read: the timer was set again or stopped since it fired.
    if (::read(timerFd_, &expirations, sizeof expirations) != sizeof expirations || !running_)
        return;
    emit ticked(); // however many fell due meanwhile, as a late QTimer does
#endif
}
