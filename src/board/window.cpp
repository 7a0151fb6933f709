#include "window.h"

#include "servoview.h"

#include "rte/placement.h"
#include "rte/status.h"
#include "rte/testing.h"
#include "rte/underparent.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <limits>

namespace board {

namespace {

// Printable ASCII as it is, every other byte as a middle dot.
QString asText(const QByteArray& bytes) {
    QString s;
    for (char c : bytes)
        s += c >= 0x20 && c < 0x7f ? QChar(c) : QChar(0x00b7);
    return s;
}

QString asHex(const QByteArray& bytes) { return QString::fromLatin1(bytes.toHex(' ')).toUpper(); }

QString describe(const std::vector<Event>& events) {
    QStringList parts;
    for (const Event& e : events) {
        switch (e.kind) {
        case Event::Frame:
        case Event::Group:
            parts << BoardWindow::tr("通道%1→%2°").arg(e.channel).arg(e.angle);
            break;
        case Event::TextEnd: parts << BoardWindow::tr("指令结束"); break;
        case Event::Unknown: parts << BoardWindow::tr("未知 %1 字节").arg(e.count); break;
        }
    }
    if (parts.isEmpty())
        return BoardWindow::tr("（未完，等待后面的字节）");
    //: Between the readings of one chunk of bytes.
    return parts.join(BoardWindow::tr("，"));
}

// Some 33 frames a second while a servo moves, none while all stand still.
constexpr int kFrameMs = 30;
// While bytes come, the log and the figures are brought up to date this
// often, not for every chunk; afterwards the bytes per second fall to zero
// in steps of at most this.
constexpr int kRefreshMs = 200;
constexpr int kDecayMs = 500;
constexpr std::size_t kLogLines = 2000;

// The time of day of a moment in ms since the epoch, "HH:mm:ss.zzz" in the
// local time: asking the time zone for every line of the log cost as much
// as the rest of the line. Its offset from UTC is asked once a quarter of
// an hour, the finest step in which offsets change.
QString timeOfDay(qint64 ms) {
    constexpr qint64 kSlotMs = 15 * 60 * 1000, kDayMs = 24 * 3600 * 1000;
    static qint64 slot = std::numeric_limits<qint64>::min();
    static qint64 offsetMs = 0;
    const qint64 now = ms >= 0 ? ms / kSlotMs : (ms - kSlotMs + 1) / kSlotMs;
    if (now != slot) {
        slot = now;
        offsetMs = QDateTime::fromMSecsSinceEpoch(slot * kSlotMs).offsetFromUtc() * qint64(1000);
    }
    const qint64 inDay = ((ms + offsetMs) % kDayMs + kDayMs) % kDayMs;
    const auto digits = [](QChar* at, qint64 n, int count) {
        for (int k = count - 1; k >= 0; --k, n /= 10)
            at[k] = QChar(u'0' + static_cast<char16_t>(n % 10));
    };
    QString t(12, u':');
    digits(t.data(), inDay / 3600000, 2);
    digits(t.data() + 3, inDay / 60000 % 60, 2);
    digits(t.data() + 6, inDay / 1000 % 60, 2);
    t[8] = u'.';
    digits(t.data() + 9, inDay % 1000, 3);
    return t;
}

} // namespace

// Draws what its parent draws beneath it from a picture taken once: what
// changes inside it (a figure, a line of the log, its scroll bar) repaints
// the box alone, not the group box's frame around it, which the style draws
// again for every piece.
class OverParent : public QWidget {
public:
    explicit OverParent(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void resizeEvent(QResizeEvent*) override { under_ = QPixmap(); }
    void moveEvent(QMoveEvent*) override { under_ = QPixmap(); }
    void changeEvent(QEvent* event) override {
        QWidget::changeEvent(event);
        switch (event->type()) {
        case QEvent::FontChange:
        case QEvent::StyleChange:
        case QEvent::PaletteChange:
        case QEvent::EnabledChange:
        case QEvent::LanguageChange:
            under_ = QPixmap();
            update();
            break;
        default: break;
        }
    }
    void paintEvent(QPaintEvent* event) override {
        const qreal ratio = devicePixelRatioF();
        if (!parentWidget())
            return;
        if (under_.isNull() || under_.size() != size() * ratio)
            under_ = rte::pictureUnder(this);
        QPainter p(this);
        for (const QRect& r : event->region())
            p.drawPixmap(r, under_, QRectF(QPointF(r.topLeft()) * ratio, QSizeF(r.size()) * ratio));
    }

private:
    QPixmap under_;
};

// Holds a label whose figures change a few times a second while bytes
// come. Laid out in the window itself, the label would have the whole
// window laid out again for every new figure; in a box of its own that the
// window lays out, it asks for that only when its text needs another size.
class FigureBox : public OverParent {
public:
    explicit FigureBox(QLabel* label, QWidget* parent) : OverParent(parent), label_(label) {
        label_->setParent(this);
        setSizePolicy(label_->sizePolicy());
        remember();
    }
    void setText(const QString& text) {
        if (text == label_->text())
            return;
        label_->setText(text);
        const Hints before = hints_;
        remember();
        if (!(hints_ == before))
            updateGeometry();
    }
    QSize sizeHint() const override { return label_->sizeHint(); }
    QSize minimumSizeHint() const override { return label_->minimumSizeHint(); }
    bool hasHeightForWidth() const override { return label_->hasHeightForWidth(); }
    int heightForWidth(int width) const override { return label_->heightForWidth(width); }

protected:
    void resizeEvent(QResizeEvent* event) override {
        OverParent::resizeEvent(event);
        label_->setGeometry(rect());
        remember();
    }
    void changeEvent(QEvent* event) override {
        OverParent::changeEvent(event);
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
            updateGeometry();
    }

private:
    struct Hints {
        QSize size, minimum;
        int height = 0; // for the width it has
        bool operator==(const Hints& o) const {
            return size == o.size && minimum == o.minimum && height == o.height;
        }
    };
    void remember() {
        hints_ = {label_->sizeHint(), label_->minimumSizeHint(),
                  label_->hasHeightForWidth() ? label_->heightForWidth(width()) : 0};
    }
    QLabel* label_;
    Hints hints_;
};

BoardWindow::BoardWindow(QWidget* parent) : QWidget(parent), animation_(this), refreshTimer_(this) {
    setWindowTitle(tr("模拟舵机板"));
    // Not a reason to keep the program running, and no thief of the focus
    // when it appears as the panel connects.
    setAttribute(Qt::WA_QuitOnClose, false);
    setAttribute(Qt::WA_ShowWithoutActivating);

    animation_.setInterval(kFrameMs);
    connect(&animation_, &QTimer::timeout, this, &BoardWindow::animate);
    refreshTimer_.setSingleShot(true);
    connect(&refreshTimer_, &QTimer::timeout, this, &BoardWindow::refresh);
    clock_.start();

    connect(&device_, &Device::lineOpened, this, &BoardWindow::lineOpened);
    connect(&device_, &Device::lineClosed, this, &BoardWindow::lineClosed);
    connect(&device_, &Device::baudRateChanged, this, [this] { refreshWithin(0); });
    connect(&device_, &Device::received, this, &BoardWindow::received);
}

// Most programs never connect to the board: its widgets cost their start-up
// only once it is used.
void BoardWindow::build() {
    if (built_)
        return;
    built_ = true;
    auto* layout = new QVBoxLayout(this);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("status"));
    status_->setTextFormat(Qt::PlainText);
    status_->setWordWrap(true);
    statusBox_ = new FigureBox(status_, this);
    layout->addWidget(statusBox_);

    servoBox_ = new QGroupBox(this);
    auto* servoBox = servoBox_;
    auto* grid = new QGridLayout(servoBox);
    for (int c = 0; c < CHANNEL_COUNT; ++c) {
        views_[c] = new ServoView(c, servos_[c], servoBox);
        grid->addWidget(views_[c], c / 3, c % 3);
    }
    layout->addWidget(servoBox, 3);

    logBox_ = new QGroupBox(this);
    auto* logBox = logBox_;
    auto* logLayout = new QVBoxLayout(logBox);
    counts_ = new QLabel(logBox);
    countsBox_ = new FigureBox(counts_, logBox);
    logLayout->addWidget(countsBox_);
    auto* logHolder = new OverParent(logBox);
    log_ = new QPlainTextEdit(logHolder);
    log_->setReadOnly(true);
    log_->setMaximumBlockCount(static_cast<int>(kLogLines));
    log_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    log_->setMinimumHeight(60);
    logHolder->setSizePolicy(log_->sizePolicy());
    auto* holderLayout = new QVBoxLayout(logHolder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    holderLayout->addWidget(log_);
    logLayout->addWidget(logHolder);
    layout->addWidget(logBox, 2);

    hint_ = new QLabel(this);
    hint_->setWordWrap(true);
    hint_->setEnabled(false);
    layout->addWidget(hint_);
    // A window that must open over this one (the traffic monitor on a small
    // screen) covers the log, which it shows too, and leaves the servos.
    rte::keepInSight(status_);
    rte::keepInSight(servoBox_);
    nameParts();
    resize(kWidth, kHeight);
    showStatus();
}

void BoardWindow::nameParts() {
    setWindowTitle(tr("模拟舵机板"));
    if (!built_)
        return;
    servoBox_->setTitle(tr("舵机"));
    logBox_->setTitle(tr("收到的数据"));
    hint_->setText(tr("关闭此窗口等于拔下舵机板：面板会收到连接中断的通知，之后可以重新连接。"));
}

void BoardWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::LanguageChange)
        return;
    nameParts();
    if (!built_)
        return;
    // The whole log again, the lines still waiting to be shown with it.
    QStringList lines;
    for (const LogEntry& e : entries_)
        lines << lineOf(e);
    pendingLog_.clear();
    log_->clear();
    log_->appendPlainText(lines.join(u'\n'));
    showStatus();
}

QString BoardWindow::lineOf(const LogEntry& e) const {
    QString line;
    switch (e.what) {
    case LogEntry::Opened: line = tr("面板打开了端口"); break;
    case LogEntry::Closed: line = tr("面板关闭了端口"); break;
    case LogEntry::Unplugged: line = tr("舵机板已拔下"); break;
    case LogEntry::PluggedIn: line = tr("舵机板已重新插上：%1").arg(e.path); break;
    case LogEntry::Received:
        line = tr("%1 字节  %2\n    %3\n    → %4")
                   .arg(e.bytes.size())
                   .arg(asText(e.bytes), asHex(e.bytes), describe(e.events));
        break;
    }
    return timeOfDay(e.whenMs) + QStringLiteral("  ") + line;
}

QString BoardWindow::statusText() {
    refresh();
    return built_ ? status_->text() : QString();
}

QString BoardWindow::countsText() {
    refresh();
    return built_ ? counts_->text() : QString();
}

QString BoardWindow::logText() {
    refresh();
    return built_ ? log_->toPlainText() : QString();
}

// Lines wait to be shown with the time they came; a log that cannot keep
// more than its lines keeps no more waiting either. What each told is kept
// as well, to be told again in another language.
void BoardWindow::log(LogEntry entry) {
    build();
    entry.whenMs = QDateTime::currentMSecsSinceEpoch();
    entries_.push_back(std::move(entry));
    if (entries_.size() > kLogLines)
        entries_.pop_front();
    pendingLog_ << lineOf(entries_.back());
    if (static_cast<std::size_t>(pendingLog_.size()) > kLogLines)
        pendingLog_.erase(pendingLog_.begin(),
                          pendingLog_.end() - static_cast<qsizetype>(kLogLines));
    refreshWithin(kRefreshMs);
}

void BoardWindow::refreshWithin(int ms) {
    if (!refreshTimer_.isActive() || refreshTimer_.remainingTime() > ms)
        refreshTimer_.start(ms);
}

void BoardWindow::refresh() {
    refreshTimer_.stop();
    if (!built_)
        return;
    if (!pendingLog_.isEmpty()) {
        // One append for them all: the log is laid out and scrolled once.
        log_->appendPlainText(pendingLog_.join(u'\n'));
        pendingLog_.clear();
    }
    showStatus();
    // The bytes per second still count what came in the last second: the
    // figure is shown again as those bytes grow old, until none are left.
    if (!recent_.empty())
        refreshWithin(static_cast<int>(
            std::min<qint64>(kDecayMs, recent_.back().first + 1001 - clock_.elapsed())));
}

void BoardWindow::lineOpened() {
    log({LogEntry::Opened});
    refresh();
    if (!isVisible()) {
        if (!placed_) {
            place();
            placed_ = true;
        }
        show();
    }
}

void BoardWindow::lineClosed() {
    log({LogEntry::Closed});
    recent_.clear();
    refreshWithin(0);
}

void BoardWindow::received(const QByteArray& bytes, const std::vector<Event>& events) {
    recent_.emplace_back(clock_.elapsed(), bytes.size());
    for (const Event& e : events)
        if (e.kind == Event::Frame || e.kind == Event::Group)
            servos_[e.channel].setTarget(e.angle);
    log({LogEntry::Received, 0, QString(), bytes, events});
    // The next frame shows the new targets.
    if (!animation_.isActive()) {
        sinceFrame_.start();
        animation_.start();
    }
}

void BoardWindow::animate() {
    const double seconds = sinceFrame_.restart() / 1000.0;
    bool moving = false;
    for (int c = 0; c < CHANNEL_COUNT; ++c) {
        servos_[c].advance(seconds);
        // Also a view whose servo was given a new target where it stands:
        // its mark goes.
        if (views_[c])
            views_[c]->refresh();
        moving = moving || servos_[c].moving();
    }
    if (!moving)
        animation_.stop();
    // The log and figures due before the next frame come with this one, in
    // the same repaint of the window.
    if (refreshTimer_.isActive() && refreshTimer_.remainingTime() < kFrameMs)
        refresh();
}

void BoardWindow::showStatus() {
    if (!built_)
        return;
    const qint64 now = clock_.elapsed();
    while (!recent_.empty() && recent_.front().first < now - 1000)
        recent_.pop_front();
    qint64 perSecond = 0;
    for (const auto& r : recent_)
        perSecond += r.second;

    const QString port = device_.devicePath();
    QString text;
    if (!device_.pluggedIn()) {
        text = tr("端口 %1  ·  已拔下").arg(port);
    } else if (!device_.lineOpen()) {
        text = tr("端口 %1  ·  未连接：在面板上选择“模拟舵机板”并按“连接”").arg(port);
    } else {
        const long baud = device_.baudRate();
        const bool over = baud > 0 && perSecond > LineBytesPerSecond(baud);
        text = (over ? tr("端口 %1  ·  已连接\n波特率 %2，线路最多 %3 字节/秒  ·  收到 %4 "
                          "字节/秒，超出线路能力")
                     : tr("端口 %1  ·  已连接\n波特率 %2，线路最多 %3 字节/秒  ·  收到 %4 "
                          "字节/秒"))
                   .arg(port)
                   .arg(baud)
                   .arg(LineBytesPerSecond(baud))
                   .arg(perSecond);
    }
    statusBox_->setText(text);
    const Reader& r = device_.reader();
    countsBox_->setText(tr("舵机帧 %1  ·  步骤指令 %2（组 %3）  ·  未知字节 %4")
                            .arg(r.frames())
                            .arg(r.texts())
                            .arg(r.groups())
                            .arg(r.unknownBytes()));
}

void BoardWindow::closeEvent(QCloseEvent* event) {
    // Pulled out and put back: an open port hangs up, and the board starts
    // afresh on a new line under the same port number.
    device_.unplug();
    log({LogEntry::Unplugged});
    for (Servo& s : servos_)
        s.reset();
    for (ServoView* v : views_)
        if (v)
            v->refresh();
    animation_.stop();
    if (device_.plugIn())
        log({LogEntry::PluggedIn, 0, device_.devicePath()});
    refresh();
    event->accept();
}

void BoardWindow::placeBy(int panel, std::vector<int> keepVisible) {
    besidePanel_ = panel;
    keepVisible_ = std::move(keepVisible);
}

// Once, as the window first opens: from then on it stays where the operator
// puts it. The panel is the active window as it connects when none is named.
void BoardWindow::place() {
    QWidget* panel = besidePanel_ ? rte::panelWidget(besidePanel_) : QApplication::activeWindow();
    if (!panel || panel == this || !panel->isVisible())
        return;
    std::vector<const QWidget*> keep;
    for (int control : keepVisible_)
        keep.push_back(rte::controlWidget(besidePanel_, control));
    rte::openBeside(this, panel, keep, size().expandedTo(minimumSizeHint()));
}

} // namespace board
