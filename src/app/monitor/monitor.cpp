#include "monitor.h"

#include "monitorwindow.h"
#include "rte/accessible.h"
#include "rte/clock.h"
#include "rte/placement.h"
#include "rte/reasons.h"
#include "rte/testing.h"

#include <QApplication>

#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// History kept for the view and for saving: this many lines of at most
// kLineBytes each, so that a monitor left hidden for hours costs a fixed
// amount.
constexpr std::size_t kKeptLines = 5000;
constexpr int kMergeMs = 30; // bytes this close together form one line
constexpr char kShortcut[] = "Ctrl+M";
constexpr char kShortcutName[] = "trafficMonitorShortcut";
// The view is brought up to date at most this often, with at most a view's
// worth of new lines each time: however fast bytes come, showing them costs
// a bounded share of the processor, and the panel's controls stay quick.
constexpr int kRenderMs = 100;
// While lines come faster than the view can show them, it is brought up to
// date less often: what scrolls by is not read anyway, and a flood then
// costs the panel little and never holds a press up for long.
constexpr int kFloodRenderMs = 500;
constexpr int kTextColumn = 34; // a played step and its carriage return fit

qint64 steadyMs() { return rte::steadyNs() / 1000000; }

QString printable(const QByteArray& bytes) {
    QString s;
    s.reserve(bytes.size());
    for (char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if (u == '\r')
            s += QStringLiteral("\\r");
        else if (u == '\n')
            s += QStringLiteral("\\n");
        else
            s += (u >= 0x20 && u < 0x7F) ? QChar(u) : QChar(u'·');
    }
    return s;
}

TrafficMonitor* theMonitor = nullptr;

} // namespace

TrafficMonitor::TrafficMonitor(QWidget* parent)
    : QWidget(parent, Qt::Window), view_(new QPlainTextEdit), rate_(new QLabel),
      clearButton_(new QPushButton), saveButton_(new QPushButton), closeButton_(new QPushButton),
      renderTimer_(new QTimer(this)), rateTimer_(new QTimer(this)) {
    rate_->setObjectName(QStringLiteral("rate"));
    // A long line wraps rather than widening the window past the screen.
    rate_->setWordWrap(true);
    view_->setReadOnly(true);
    view_->setLineWrapMode(QPlainTextEdit::NoWrap);
    view_->setMaximumBlockCount(static_cast<int>(kKeptLines));
    view_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    connect(clearButton_, &QPushButton::clicked, this, &TrafficMonitor::clear);
    connect(saveButton_, &QPushButton::clicked, this, &TrafficMonitor::saveWithDialog);
    connect(closeButton_, &QPushButton::clicked, this, &QWidget::hide);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(rate_, 1);
    buttons->addWidget(clearButton_);
    buttons->addWidget(saveButton_);
    buttons->addWidget(closeButton_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(view_);
    resize(980, 420);

    // Both timers run only while the window is shown and there is something
    // to do: a hidden monitor costs nothing but the recording.
    renderTimer_->setSingleShot(true);
    renderTimer_->setInterval(kRenderMs);
    connect(renderTimer_, &QTimer::timeout, this, [this] { render(); });
    rateTimer_->setInterval(1000);
    connect(rateTimer_, &QTimer::timeout, this, &TrafficMonitor::updateRate);
    nameParts();
    updateRate();
}

void TrafficMonitor::nameParts() {
    setWindowTitle(tr("Kestrap 通信监视器"));
    setAccessibleName(windowTitle());
    view_->setAccessibleName(tr("通信记录"));
    rate_->setAccessibleName(tr("速率"));
    clearButton_->setText(tr("清除"));
    saveButton_->setText(tr("保存到文件…"));
    closeButton_->setText(tr("关闭"));
}

void TrafficMonitor::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::LanguageChange)
        return;
    nameParts();
    updateRate();
    // Every line it shows again, in the new language, at once; a hidden
    // window draws them when it is shown.
    view_->clear();
    rendered_ = 0;
    if (isVisible())
        render(chunks_.size());
}

TrafficMonitor::~TrafficMonitor() {
    if (theMonitor == this) {
        SetComTrafficTap(nullptr);
        theMonitor = nullptr;
    }
}

QString TrafficMonitor::formatLine(const QDateTime& when, int port, ComDirection direction,
                                   const QByteArray& bytes) {
    //: The two directions are of one width, so that the columns line up.
    return tr("%1  %2  端口 %3  %4  | %5")
        .arg(when.toString(QStringLiteral("HH:mm:ss.zzz")),
             direction == COM_SENT ? tr("发送 →") : tr("接收 ←"))
        .arg(port, 2)
        .arg(printable(bytes), -kTextColumn)
        .arg(QString::fromLatin1(bytes.toHex(' ').toUpper()));
}

void TrafficMonitor::record(int port, ComDirection direction, const char* bytes, int count) {
    const qint64 now = steadyMs();
    // Pruned here as well as when the rate is shown: a hidden monitor
    // updates no rate, and must not keep a count for every byte since start.
    dropOldCounts(now);
    recent_.push_back({now, direction, count});
    lastPort_ = port;
    int offset = 0;
    if (lastOpen_ && !chunks_.empty()) {
        Chunk& last = chunks_.back();
        if (last.port == port && last.direction == direction && now - last.lastMs <= kMergeMs) {
            offset = std::min(kLineBytes - last.size, count);
            std::memcpy(last.data + last.size, bytes, static_cast<std::size_t>(offset));
            last.size += offset;
            last.lastMs = now;
        }
    }
    const qint64 when = offset < count ? QDateTime::currentMSecsSinceEpoch() : 0;
    while (offset < count) {
        bool dropped = false;
        Chunk& c = chunks_.add(&dropped);
        if (dropped && rendered_ > 0)
            --rendered_;
        c.whenMs = when;
        c.lastMs = now;
        c.port = port;
        c.direction = direction;
        c.size = std::min(kLineBytes, count - offset);
        std::memcpy(c.data, bytes + offset, static_cast<std::size_t>(c.size));
        offset += c.size;
    }
    (direction == COM_SENT ? sentTotal_ : receivedTotal_) += count;
    lastOpen_ = true;
    if (isVisible() && !renderTimer_->isActive())
        renderTimer_->start();
}

TrafficMonitor::Chunk& TrafficMonitor::History::add(bool* droppedOldest) {
    *droppedOldest = count_ == kKeptLines;
    if (*droppedOldest) {
        Chunk& c = slots_[first_];
        first_ = slot(1);
        c = Chunk{};
        return c;
    }
    // Growing: nothing was dropped yet, so the ring starts at its first slot.
    ++count_;
    return slots_.emplace_back();
}

void TrafficMonitor::History::clear() {
    slots_.clear();
    first_ = 0;
    count_ = 0;
}

std::size_t TrafficMonitor::linesInView() const {
    const int spacing = std::max(1, QFontMetrics(view_->font()).lineSpacing());
    // Long lines bring a scroll bar along the bottom; the note of what was
    // passed over, above them, is in a taller font, and the view scrolls by
    // whole lines.
    const QScrollBar* along = view_->horizontalScrollBar();
    const int height =
        view_->viewport()->height() - (along->isVisible() ? 0 : along->sizeHint().height());
    return static_cast<std::size_t>(std::max(10, height / spacing - 3));
}

void TrafficMonitor::render(std::size_t shownAtMost) {
    // The last chunk is closed now: what comes later starts a new line.
    lastOpen_ = false;
    if (rendered_ >= chunks_.size())
        return;
    if (shownAtMost == 0)
        shownAtMost = linesInView();
    // More lines than can be read came since the last time: the newest are
    // shown, and one line says how many were passed over. The history keeps
    // them for saving.
    QString lines;
    const std::size_t fresh = chunks_.size() - rendered_;
    renderTimer_->setInterval(fresh > shownAtMost ? kFloodRenderMs : kRenderMs);
    if (fresh > shownAtMost) {
        const std::size_t skipped = fresh - shownAtMost;
        lines = tr("……（来得太快，这里略过 %1 行没有显示）……").arg(skipped) + u'\n';
        rendered_ += skipped;
        skippedLines_ += skipped;
    }
    for (; rendered_ < chunks_.size(); ++rendered_) {
        const Chunk& c = chunks_[rendered_];
        lines +=
            formatLine(QDateTime::fromMSecsSinceEpoch(c.whenMs), c.port, c.direction, c.bytes());
        lines += u'\n';
    }
    lines.chop(1);
    // One insertion lays the view out once, not once a line.
    view_->appendPlainText(lines);
}

QString TrafficMonitor::rateText() const {
    const qint64 now = steadyMs();
    qint64 sent = 0, received = 0;
    for (const Count& c : recent_)
        if (now - c.ms <= 1000)
            (c.direction == COM_SENT ? sent : received) += c.bytes;
    // The port the last bytes moved on, or, before any moved there (just
    // connected), the port that is open.
    int port = lastPort_;
    if (GetComBaudRate(port) <= 0) {
        const std::vector<int> open = OpenComPorts();
        port = open.empty() ? 0 : open.front();
    }
    const long baud = GetComBaudRate(port);
    if (baud <= 0)
        return tr("发送 %1 B/s，接收 %2 B/s；端口未打开").arg(sent).arg(received);
    const long capacity = baud / 10; // a start bit, 8 data bits, a stop bit
    return tr("发送 %1 B/s，接收 %2 B/s；端口 %3 已打开，%4 波特下每个方向最多 %5 B/s（发送占 "
              "%6%）")
        .arg(sent)
        .arg(received)
        .arg(QString::fromLocal8Bit(ComPortDevice(port).c_str()))
        .arg(baud)
        .arg(capacity)
        .arg(qRound(100.0 * static_cast<double>(sent) / static_cast<double>(capacity)));
}

void TrafficMonitor::dropOldCounts(qint64 now) {
    while (!recent_.empty() && now - recent_.front().ms > 1000)
        recent_.pop_front();
}

void TrafficMonitor::updateRate() {
    dropOldCounts(steadyMs());
    rte::showLabelText(rate_, rateText());
}

QString TrafficMonitor::text() const {
    QString out;
    for (std::size_t i = 0; i < chunks_.size(); ++i) {
        const Chunk& c = chunks_[i];
        out += formatLine(QDateTime::fromMSecsSinceEpoch(c.whenMs), c.port, c.direction, c.bytes());
        out += u'\n';
    }
    return out;
}

// Whole or not at all: a full disk or a crash leaves an earlier file as it
// was, never half of this one.
bool TrafficMonitor::saveTo(const QString& path, QString* error) const {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text().toUtf8()) < 0 || !file.commit()) {
        if (error)
            *error = rte::systemReason(file.errorString());
        return false;
    }
    return true;
}

void TrafficMonitor::clear() {
    chunks_.clear();
    recent_.clear();
    sentTotal_ = 0;
    receivedTotal_ = 0;
    skippedLines_ = 0;
    rendered_ = 0;
    lastOpen_ = false;
    lastPort_ = 0;
    view_->clear();
    updateRate();
}

void TrafficMonitor::saveWithDialog() {
    const QString path = QFileDialog::getSaveFileName(
        this, tr("保存通信记录"), QStringLiteral("kestrap-traffic.txt"), tr("文本文件 (*.txt)"));
    if (path.isEmpty())
        return;
    QString error;
    if (!saveTo(path, &error))
        QMessageBox::warning(this, windowTitle(), tr("无法保存到 %1：%2").arg(path, error));
}

void TrafficMonitor::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    render();
    updateRate();
    rateTimer_->start();
}

void TrafficMonitor::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    rateTimer_->stop();
    renderTimer_->stop();
}

int EnableTrafficMonitor(int panel, const int* keepVisible, int count) {
    QWidget* root = rte::panelWidget(panel);
    if (!root)
        return RTE_ERR_BAD_PANEL;
    if (!theMonitor) {
        theMonitor = new TrafficMonitor;
        TrafficMonitor* m = theMonitor;
        SetComTrafficTap([m](int port, ComDirection d, const char* bytes, int count) {
            m->record(port, d, bytes, count);
        });
        // The monitor lives as long as the program; it never outlives Qt.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, m, [m] { m->hide(); });
    }
    // Once for each panel: two shortcuts with the same keys would take
    // neither.
    if (root->findChild<QShortcut*>(QLatin1String(kShortcutName), Qt::FindDirectChildrenOnly))
        return RTE_OK;
    auto* shortcut = new QShortcut(QKeySequence(QString::fromLatin1(kShortcut)), root);
    shortcut->setObjectName(QLatin1String(kShortcutName));
    shortcut->setContext(Qt::WindowShortcut);
    TrafficMonitor* m = theMonitor;
    std::vector<int> keep(keepVisible, keepVisible + (keepVisible ? std::max(count, 0) : 0));
    QObject::connect(shortcut, &QShortcut::activated, m, [m, root, panel, keep] {
        if (!m->isVisible() && !m->property("placed").toBool()) {
            // The first time, beside the panel rather than on top of it.
            std::vector<const QWidget*> clear;
            for (int control : keep)
                clear.push_back(rte::controlWidget(panel, control));
            rte::openBeside(m, root, clear, m->size());
            m->setProperty("placed", true);
        }
        m->show();
        m->raise();
        m->activateWindow();
    });
    return RTE_OK;
}
