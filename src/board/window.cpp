#include "window.h"

#include "simboard.h"

#include "rte/placement.h"
#include "rte/status.h"
#include "rte/testing.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStaticText>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <map>

namespace board {

// The window's size where the screen has room for it; on a small screen
// the servos are drawn smaller and the log shows fewer lines.
constexpr int kWidth = 470, kHeight = 600;

// One servo: its body, the scale of its travel and its horn at the angle it
// has reached; a red mark shows where it is heading. What never moves (the
// title, the case, the scale, and whatever lies beneath the view) is drawn
// once into a picture; a frame of the animation paints only the parts of
// the view that the horn, the mark and the angle text left or entered.
class ServoView : public QWidget {
public:
    ServoView(int channel, const Servo& servo, QWidget* parent)
        : QWidget(parent), channel_(channel), servo_(servo) {
        setMinimumSize(96, 100);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        setAccessibleName(BoardWindow::tr("舵机 %1").arg(channel));
        // Every pixel comes from the picture or is drawn over it: nothing
        // beneath needs to be painted first.
        setAttribute(Qt::WA_OpaquePaintEvent);
        shown_ = current();
    }

    // Schedules a repaint of whatever the servo's motion changed since it
    // was last shown; nothing when it looks the same.
    void refresh() {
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

protected:
    void paintEvent(QPaintEvent* event) override {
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

    void resizeEvent(QResizeEvent*) override { background_ = QPixmap(); }
    void moveEvent(QMoveEvent*) override { background_ = QPixmap(); }
    void changeEvent(QEvent* event) override {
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

private:
    // The outline's width, of the case and of the horn.
    static constexpr double kOutline = 1.5;

    // What the view shows of the servo. The horn is drawn at a tenth of a
    // degree: finer steps would not move a pixel.
    struct Shown {
        double angle = -1;
        int target = -1;
        bool moving = false;
        bool operator==(const Shown& o) const {
            return angle == o.angle && target == o.target && moving == o.moving;
        }
    };
    Shown current() const {
        return {std::round(servo_.angle() * 10) / 10, servo_.target(), servo_.moving()};
    }
    static QString text(const Shown& s) {
        QString t = QStringLiteral("%1°").arg(std::lround(s.angle));
        if (s.moving)
            t += QStringLiteral(" → %1°").arg(s.target);
        return t;
    }

    QFont boldFont() const {
        QFont bold = font();
        bold.setBold(true);
        return bold;
    }
    // A piece of the angle text, laid out once: laying the text out anew
    // for every frame of the animation would cost as much as the rest of
    // the frame. There are at most 181 of each.
    const QStaticText& piece(std::map<int, QStaticText>& texts, int value, bool target) const {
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

    int textHeight() const { return QFontMetrics(font()).height(); }
    QRectF area() const {
        const int textH = textHeight();
        return QRectF(rect()).adjusted(8, textH + 8, -8, -textH - 10);
    }
    double radius() const {
        const QRectF a = area();
        return std::min(a.width() / 2.0, a.height() * 0.7);
    }
    QPointF pivot() const {
        const QRectF a = area();
        return {a.center().x(), a.top() + radius() + 2};
    }
    QRect textRect() const {
        const int textH = textHeight();
        return {0, height() - textH - 4, width(), textH};
    }
    // Everything the horn covers at an angle, with room for the outline and
    // the antialiased edge.
    QRect hornRect(double angle) const {
        if (angle < 0)
            return {};
        const double r = radius(), hub = r * 0.16, end = r * 0.07;
        const QPointF c = pivot(), tip = c + direction(angle) * r * 0.74;
        const QRectF box = QRectF(c - QPointF(hub, hub), QSizeF(2 * hub, 2 * hub))
                               .united(QRectF(tip - QPointF(end, end), QSizeF(2 * end, 2 * end)));
        return box.adjusted(-kOutline - 2, -kOutline - 2, kOutline + 2, kOutline + 2)
            .toAlignedRect();
    }
    QRect markRect(int target) const {
        if (target < 0)
            return {};
        const double r = radius();
        const QPointF d = direction(target), c = pivot();
        return QRectF(c + d * r * 0.8, c + d * r * 1.02)
            .normalized()
            .adjusted(-4, -4, 4, 4)
            .toAlignedRect();
    }

    // The parts that never move, over what the parent draws beneath the
    // view (its frame and background), taken from the parent once.
    void drawBackground(qreal ratio) {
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
        const QRectF ears =
            body.adjusted(-radius * 0.2, radius * 0.12, radius * 0.2, -radius * 0.2);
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

    // The horn: a tapered arm on a round hub, with holes for a linkage,
    // pointing to the right of its hub (180 degrees). Drawn once: turning a
    // picture costs a fraction of drawing the shape again. Filled twice, first
    // a little larger in the outline's colour: the outline of the whole shape,
    // with none of the lines where its parts overlap.
    void drawHorn(qreal ratio) {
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

    // A bar from a to b with round ends of the given radii, filled with the
    // painter's brush.
    static void fillBar(QPainter& p, QPointF a, QPointF b, double ra, double rb) {
        const QPointF along = b - a;
        const double length = std::hypot(along.x(), along.y());
        if (length > 0) {
            const QPointF n(-along.y() / length, along.x() / length);
            p.drawPolygon(QPolygonF{a + n * ra, b + n * rb, b - n * rb, a - n * ra});
        }
        p.drawEllipse(a, ra, ra);
        p.drawEllipse(b, rb, rb);
    }

    static QPointF direction(double angle) {
        const double r = (180.0 - angle) * 3.14159265358979323846 / 180.0;
        return {std::cos(r), -std::sin(r)};
    }

    int channel_;
    const Servo& servo_;
    Shown shown_;
    QPixmap background_;
    std::map<int, QStaticText> angleTexts_, targetTexts_;
    QImage horn_;        // the horn at 180 degrees
    QPointF hornOrigin_; // the picture's top left corner, from the hub
};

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

BoardWindow* theWindow = nullptr;

} // namespace

BoardWindow::BoardWindow(QWidget* parent) : QWidget(parent) {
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
    layout->addWidget(status_);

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
    logLayout->addWidget(counts_);
    log_ = new QPlainTextEdit(logBox);
    log_->setReadOnly(true);
    log_->setMaximumBlockCount(static_cast<int>(kLogLines));
    log_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    log_->setMinimumHeight(60);
    logLayout->addWidget(log_);
    layout->addWidget(logBox, 2);

    hint_ = new QLabel(this);
    hint_->setWordWrap(true);
    hint_->setEnabled(false);
    layout->addWidget(hint_);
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
    return QDateTime::fromMSecsSinceEpoch(e.whenMs).toString(QStringLiteral("HH:mm:ss.zzz")) +
           QStringLiteral("  ") + line;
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
    status_->setText(text);
    const Reader& r = device_.reader();
    counts_->setText(tr("舵机帧 %1  ·  步骤指令 %2（组 %3）  ·  未知字节 %4")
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

BoardWindow* SimulatedBoardWindow() { return theWindow; }

} // namespace board

int StartSimulatedBoard() {
    if (board::theWindow)
        return board::theWindow->device().port();
    auto* window = new board::BoardWindow;
    if (!window->device().plugIn()) {
        delete window;
        return RTE_ERR_PORT_OPEN_FAILED;
    }
    board::theWindow = window;
    // The panel opens where this window still fits beside it, where the
    // screen is wide enough for both.
    rte::reserveRoomBeside(board::kWidth + 16);
    return window->device().port();
}

int SimulatedBoardPort() { return board::theWindow ? board::theWindow->device().port() : 0; }

void PlaceSimulatedBoardBy(int panel, const int* keepVisible, int count) {
    if (board::theWindow)
        board::theWindow->placeBy(
            panel,
            std::vector<int>(keepVisible, keepVisible + (keepVisible ? std::max(count, 0) : 0)));
}
