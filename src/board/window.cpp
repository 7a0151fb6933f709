#include "window.h"

#include "simboard.h"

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
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace board {

// One servo: its body, the scale of its travel and its horn at the angle it
// has reached; a red mark shows where it is heading.
class ServoView : public QWidget {
public:
    ServoView(int channel, const Servo& servo, QWidget* parent)
        : QWidget(parent), channel_(channel), servo_(servo) {
        setMinimumSize(140, 150);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        setAccessibleName(QStringLiteral("舵机 %1").arg(channel));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QPalette& pal = palette();
        const QFontMetrics fm(font());
        const int textH = fm.height();
        const QRectF area = QRectF(rect()).adjusted(8, textH + 8, -8, -textH - 10);
        const double radius = std::min(area.width() / 2.0, area.height() * 0.7);
        const QPointF pivot(area.center().x(), area.top() + radius + 2);

        p.setPen(pal.color(QPalette::WindowText));
        p.drawText(QRect(0, 2, width(), textH), Qt::AlignCenter,
                   QStringLiteral("通道 %1").arg(channel_));

        // The servo's case, under its output shaft.
        const QRectF body(pivot.x() - radius * 0.5, pivot.y() - radius * 0.24, radius * 1.0,
                          radius * 0.46);
        const QRectF ears =
            body.adjusted(-radius * 0.2, radius * 0.12, radius * 0.2, -radius * 0.2);
        p.setPen(QPen(QColor(0x1f, 0x2a, 0x38), 1.5));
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

        // Where it is heading.
        if (servo_.moving()) {
            const QPointF d = direction(servo_.target());
            p.setPen(QPen(QColor(0xd9, 0x30, 0x25), 3, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(pivot + d * radius * 0.8, pivot + d * radius * 1.02);
        }

        // The horn: a tapered arm on a round hub, with holes for a linkage.
        const QPointF d = direction(servo_.angle());
        const QPointF n(-d.y(), d.x());
        const double hub = radius * 0.16, end = radius * 0.07, length = radius * 0.74;
        const QPointF tip = pivot + d * length;
        QPainterPath horn;
        horn.moveTo(pivot + n * hub);
        horn.lineTo(tip + n * end);
        horn.lineTo(tip - n * end);
        horn.lineTo(pivot - n * hub);
        horn.closeSubpath();
        horn.addEllipse(pivot, hub, hub);
        horn.addEllipse(tip, end, end);
        horn.setFillRule(Qt::WindingFill);
        p.setPen(QPen(QColor(0x20, 0x20, 0x20), 1.5));
        p.setBrush(QColor(0xf4, 0xf1, 0xe8));
        p.drawPath(horn.simplified());
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x55, 0x55, 0x55));
        for (double at : {0.45, 0.65, 1.0})
            p.drawEllipse(pivot + d * length * at, end * 0.45, end * 0.45);
        p.setBrush(QColor(0x20, 0x20, 0x20));
        p.drawEllipse(pivot, hub * 0.4, hub * 0.4);

        QString text = QStringLiteral("%1°").arg(std::lround(servo_.angle()));
        if (servo_.moving())
            text += QStringLiteral(" → %1°").arg(servo_.target());
        QFont bold = font();
        bold.setBold(true);
        p.setFont(bold);
        p.setPen(pal.color(QPalette::WindowText));
        p.drawText(QRect(0, height() - textH - 4, width(), textH), Qt::AlignCenter, text);
    }

private:
    static QPointF direction(double angle) {
        const double r = (180.0 - angle) * 3.14159265358979323846 / 180.0;
        return {std::cos(r), -std::sin(r)};
    }

    int channel_;
    const Servo& servo_;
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
        case Event::Group: parts << QStringLiteral("通道%1→%2°").arg(e.channel).arg(e.angle); break;
        case Event::TextEnd: parts << QStringLiteral("指令结束"); break;
        case Event::Unknown: parts << QStringLiteral("未知 %1 字节").arg(e.count); break;
        }
    }
    if (parts.isEmpty())
        return QStringLiteral("（未完，等待后面的字节）");
    return parts.join(QStringLiteral("，"));
}

constexpr int kFrameMs = 16;

BoardWindow* theWindow = nullptr;

} // namespace

BoardWindow::BoardWindow(QWidget* parent) : QWidget(parent) {
    setWindowTitle(QStringLiteral("模拟舵机板"));
    // Not a reason to keep the program running, and no thief of the focus
    // when it appears as the panel connects.
    setAttribute(Qt::WA_QuitOnClose, false);
    setAttribute(Qt::WA_ShowWithoutActivating);

    animation_.setInterval(kFrameMs);
    connect(&animation_, &QTimer::timeout, this, &BoardWindow::animate);
    statusTimer_.setInterval(500);
    connect(&statusTimer_, &QTimer::timeout, this, &BoardWindow::showStatus);
    clock_.start();

    connect(&device_, &Device::lineOpened, this, &BoardWindow::lineOpened);
    connect(&device_, &Device::lineClosed, this, &BoardWindow::lineClosed);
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
    status_->setTextFormat(Qt::PlainText);
    status_->setWordWrap(true);
    layout->addWidget(status_);

    auto* servoBox = new QGroupBox(QStringLiteral("舵机"), this);
    auto* grid = new QGridLayout(servoBox);
    for (int c = 0; c < CHANNEL_COUNT; ++c) {
        views_[c] = new ServoView(c, servos_[c], servoBox);
        grid->addWidget(views_[c], c / 3, c % 3);
    }
    layout->addWidget(servoBox, 3);

    auto* logBox = new QGroupBox(QStringLiteral("收到的数据"), this);
    auto* logLayout = new QVBoxLayout(logBox);
    counts_ = new QLabel(logBox);
    logLayout->addWidget(counts_);
    log_ = new QPlainTextEdit(logBox);
    log_->setReadOnly(true);
    log_->setMaximumBlockCount(2000);
    log_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    log_->setMinimumHeight(140);
    logLayout->addWidget(log_);
    layout->addWidget(logBox, 2);

    auto* hint = new QLabel(QStringLiteral("关闭此窗口等于拔下舵机板：面板会收到连接中断的通知，"
                                           "之后可以重新连接。"),
                            this);
    hint->setWordWrap(true);
    hint->setEnabled(false);
    layout->addWidget(hint);
    resize(470, 600);
    showStatus();
}

QString BoardWindow::statusText() const { return built_ ? status_->text() : QString(); }
QString BoardWindow::countsText() const { return built_ ? counts_->text() : QString(); }
QString BoardWindow::logText() const { return built_ ? log_->toPlainText() : QString(); }

void BoardWindow::log(const QString& line) {
    build();
    log_->appendPlainText(QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss.zzz")) +
                          QStringLiteral("  ") + line);
}

void BoardWindow::lineOpened() {
    log(QStringLiteral("面板打开了端口"));
    statusTimer_.start();
    showStatus();
    if (!isVisible()) {
        if (!placed_) {
            place();
            placed_ = true;
        }
        show();
    }
}

void BoardWindow::lineClosed() {
    log(QStringLiteral("面板关闭了端口"));
    statusTimer_.stop();
    recent_.clear();
    showStatus();
}

void BoardWindow::received(const QByteArray& bytes, const std::vector<Event>& events) {
    recent_.emplace_back(clock_.elapsed(), bytes.size());
    for (const Event& e : events)
        if (e.kind == Event::Frame || e.kind == Event::Group)
            servos_[e.channel].setTarget(e.angle);
    log(QStringLiteral("%1 字节  %2\n    %3\n    → %4")
            .arg(bytes.size())
            .arg(asText(bytes), asHex(bytes), describe(events)));
    if (!animation_.isActive()) {
        sinceFrame_.start();
        animation_.start();
    }
    showStatus();
}

void BoardWindow::animate() {
    const double seconds = sinceFrame_.restart() / 1000.0;
    bool moving = false;
    for (int c = 0; c < CHANNEL_COUNT; ++c) {
        if (!servos_[c].moving())
            continue;
        servos_[c].advance(seconds);
        if (views_[c])
            views_[c]->update();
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

    QString text = QStringLiteral("端口 %1  ·  ").arg(device_.devicePath());
    if (!device_.pluggedIn()) {
        text += QStringLiteral("已拔下");
    } else if (!device_.lineOpen()) {
        text += QStringLiteral("未连接：在面板上选择“模拟舵机板”并按“连接”");
    } else {
        const long baud = device_.baudRate();
        text += QStringLiteral("已连接\n波特率 %1，线路最多 %2 字节/秒  ·  收到 %3 字节/秒")
                    .arg(baud)
                    .arg(LineBytesPerSecond(baud))
                    .arg(perSecond);
        if (baud > 0 && perSecond > LineBytesPerSecond(baud))
            text += QStringLiteral("，超出线路能力");
    }
    status_->setText(text);
    const Reader& r = device_.reader();
    counts_->setText(QStringLiteral("舵机帧 %1  ·  步骤指令 %2（组 %3）  ·  未知字节 %4")
                         .arg(r.frames())
                         .arg(r.texts())
                         .arg(r.groups())
                         .arg(r.unknownBytes()));
}

void BoardWindow::closeEvent(QCloseEvent* event) {
    // Pulled out and put back: an open port hangs up, and the board starts
    // afresh on a new line under the same port number.
    device_.unplug();
    log(QStringLiteral("舵机板已拔下"));
    for (Servo& s : servos_)
        s.reset();
    for (ServoView* v : views_)
        if (v)
            v->update();
    animation_.stop();
    if (device_.plugIn())
        log(QStringLiteral("舵机板已重新插上：%1").arg(device_.devicePath()));
    showStatus();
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
    const QScreen* screen = panel->screen();
    if (!screen)
        return;
    QRect keep;
    for (int control : keepVisible_)
        if (const QWidget* w = rte::controlWidget(besidePanel_, control); w && w->isVisible())
            keep |= QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
    // Before it is shown the window has no frame of its own yet, and it may
    // still grow to what its contents need; the panel's frame tells how
    // large the window manager makes one.
    const QRect frame = panel->frameGeometry();
    const QSize margins = frame.size() - panel->geometry().size();
    const QSize shown = size().expandedTo(minimumSizeHint());
    move(placeBeside(screen->availableGeometry(), frame, keep, shown + margins));
}

QPoint placeBeside(const QRect& room, const QRect& panel, const QRect& keepVisible,
                   const QSize& size) {
    constexpr int gap = 8;
    const int w = size.width(), h = size.height();
    // A coordinate that keeps the window inside the room where it can.
    const auto within = [](int at, int low, int high, int length) {
        return std::max(low, std::min(at, high - length));
    };
    const int roomRight = room.x() + room.width(), roomBottom = room.y() + room.height();
    const int panelRight = panel.x() + panel.width(), panelBottom = panel.y() + panel.height();
    const int besideY = within(panel.y(), room.y(), roomBottom, h);
    const int besideX = within(panel.x(), room.x(), roomRight, w);
    if (panelRight + gap + w <= roomRight)
        return {panelRight + gap, besideY};
    if (panel.x() - gap - w >= room.x())
        return {panel.x() - gap - w, besideY};
    if (panelBottom + gap + h <= roomBottom)
        return {besideX, panelBottom + gap};
    if (panel.y() - gap - h >= room.y())
        return {besideX, panel.y() - gap - h};

    // Over the panel.
    const QPoint middle = panel.center();
    const bool toLeft = keepVisible.isEmpty() ? panel.x() - room.x() > roomRight - panelRight
                                              : keepVisible.center().x() >= middle.x();
    int x = toLeft ? room.x() : roomRight - w;
    if (!keepVisible.isEmpty()) {
        const int keepRight = keepVisible.x() + keepVisible.width();
        if (toLeft)
            x = std::min(x, keepVisible.x() - gap - w);
        else
            x = std::max(x, keepRight + gap);
    }
    const bool toBottom = middle.y() < room.center().y();
    const int y = within(toBottom ? roomBottom - h : room.y(), room.y(), roomBottom, h);
    return {x, y};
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
    return window->device().port();
}

void PlaceSimulatedBoardBy(int panel, const int* keepVisible, int count) {
    if (board::theWindow)
        board::theWindow->placeBy(
            panel,
            std::vector<int>(keepVisible, keepVisible + (keepVisible ? std::max(count, 0) : 0)));
}
