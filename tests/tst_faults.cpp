// Faults an operator can meet, tried for real on the whole panel: the far
// side of the link vanishing in the middle of things, typed paths that are
// not ports, saves that the disk refuses. Each must end in one clear
// message, the right look, a program that goes quiet, and step files that
// nobody was saving exactly as they were.

#include "app/motionsettings.h"
#include "app/settings.h"
#include "app/shell.h"
#include "app/widgets/portselector.h"
#include "board/pty.h"
#include "board/simboard.h"
#include "board/window.h"
#include "fixture.h"
#include "link/frame.h"
#include "motion/settings.h"
#include "panel/controls.h"
#include "panel/groups.h"
#include "panel/state.h"
#include "rte/fileio.h"
#include "rte/rs232.h"
#include "rte/testing.h"
#include "rte/ui.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QCoreApplication>
#include <QDial>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMap>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QSocketNotifier>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTimerEvent>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// Step files present before every test; the run loops over items 0 to 3.
const QList<QPair<int, QByteArray>> kProgram = {
    {0, "#0P10 #1P20 "},
    {1, "#0P30 "},
    {2, "#0090#1090#2090#3090#4090#5090"},
    {3, "#R01"},
    {12, "#5P170 an older step, not played"},
};

using Popup = QPair<QString, QString>;
using fixture::checkedItems;
using fixture::intVal;
using fixture::knob;
using fixture::knobAngles;
using fixture::labelOf;

using fixture::choosePort;
using fixture::press;
using fixture::selector;
using fixture::stepPath;

void writeProgram() {
    QVERIFY(QDir().mkpath("CODE"));
    for (const auto& [step, text] : kProgram) {
        QFile f(stepPath(step));
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(text), text.size());
    }
}

// Every entry of CODE, hidden ones too, with its bytes: a leftover or a
// changed file shows as a difference. What is not a plain file, or is too
// big to hold, stands as what it is.
QMap<QString, QByteArray> stepFiles(const QString& folder = "CODE") {
    QMap<QString, QByteArray> files;
    const QDir dir(folder);
    for (const QFileInfo& info :
         dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        QFile f(info.filePath());
        QByteArray& seen = files[info.fileName()];
        if (info.isSymLink())
            seen = "<link to " + info.symLinkTarget().toUtf8() + ">";
        else if (info.isDir())
            seen = "<folder>";
        else if (!info.isFile())
            seen = "<not a file>";
        else if (info.size() > (1 << 20))
            seen = "<" + QByteArray::number(info.size()) + " bytes>";
        else
            seen = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
    }
    return files;
}

QByteArray contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Writes a file by its path relative to the working folder, whatever bytes
// the working folder's own path holds.
void writeHere(const char* path, const QByteArray& bytes) {
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    QVERIFY2(fd >= 0, path);
    QCOMPARE(::write(fd, bytes.constData(), static_cast<size_t>(bytes.size())),
             ssize_t(bytes.size()));
    ::close(fd);
}

QString title() { return rte::panelWidget(panelHandle)->windowTitle(); }

QString itemText(int item) {
    return static_cast<QListWidget*>(fixture::widget(PANEL_STEPLIST))->item(item)->text();
}

int timerOn(int timer) { return fixture::intAttr(timer, ATTR_ENABLED); }

QString textBox() {
    return static_cast<QPlainTextEdit*>(fixture::widget(PANEL_CODEBOX))->toPlainText();
}

// What the event loop delivers while the program should be idle: socket
// notifications, timer events and queued calls, which a dead device that
// keeps reporting, or a timer left running, turn into a steady stream.
// Counted over a number of turns of the loop, each ended at the latest by a
// metronome of the meter's own, so the figure is per turn, not per second.
class Deliveries : public QObject {
public:
    int over(int turns) {
        QTimer metronome;
        metronome.setInterval(2);
        metronome.start();
        metronomeId_ = metronome.timerId();
        count_ = 0;
        QCoreApplication::instance()->installEventFilter(this);
        for (int i = 0; i < turns; ++i)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QCoreApplication::instance()->removeEventFilter(this);
        return count_;
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        switch (e->type()) {
        case QEvent::Timer:
            if (static_cast<QTimerEvent*>(e)->timerId() != metronomeId_)
                ++count_;
            break;
        case QEvent::SockAct:
        case QEvent::SockClose:
        case QEvent::MetaCall: ++count_; break;
        default: break;
        }
        return false;
    }

private:
    int metronomeId_ = 0;
    int count_ = 0;
};

constexpr int kTurns = 200;
// Far fewer deliveries than turns: nothing is woken on every turn.
void checkQuiet() {
    Deliveries meter;
    const int n = meter.over(kTurns);
    QVERIFY2(n < kTurns / 10,
             qPrintable(QStringLiteral("%1 deliveries in %2 turns").arg(n).arg(kTurns)));
}

// The far side of the link: a bare pseudo-terminal, or the simulated board.
class FarSide {
public:
    explicit FarSide(bool simulated) : simulated_(simulated) {}
    bool create() {
        if (simulated_) {
            window_ = board::SimulatedBoardWindow();
            if (!window_)
                return false;
            port_ = SimulatedBoardPort();
            texts0_ = window_->device().reader().texts();
            return true;
        }
        if (!pty_.create())
            return false;
        port_ = pty_.port;
        return true;
    }
    int port() const { return port_; }
    QString device() const {
        return simulated_ ? window_->device().devicePath()
                          : QString::fromStdString(pty_.pty.slavePath());
    }
    // Everything that arrived on a bare port, so far.
    const QByteArray& received() {
        texts();
        return got_;
    }
    // Step texts that arrived whole, so far.
    int texts() {
        if (simulated_)
            return static_cast<int>(window_->device().reader().texts() - texts0_);
        got_ += pty_.readAll(0);
        return static_cast<int>(got_.count('\r'));
    }
    QByteArray read(int count) { return pty_.read(count); }
    // Pulled out: the board's window closed, or the pseudo-terminal's far
    // end gone.
    void vanish() {
        if (simulated_)
            window_->close();
        else
            pty_.pty.close();
    }
    bool portClosedOnBoard() const { return simulated_ ? !window_->device().lineOpen() : true; }

private:
    bool simulated_;
    fixture::Board pty_;
    board::BoardWindow* window_ = nullptr;
    int port_ = 0;
    long texts0_ = 0;
    QByteArray got_;
};

} // namespace

class FaultsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<fixture::WorkDir> work;
    QList<Popup> popups;
    std::function<void(const Popup&)> onPopup; // what the operator does while a popup is up

private slots:
    void initTestCase() { QVERIFY(StartSimulatedBoard() > 0); }
    void cleanupTestCase() {
        // The settings dialog, made when it was first opened, goes with the
        // test program.
        if (SettingsPanel() > 0)
            DiscardPanel(SettingsPanel());
    }
    void init() {
        work = std::make_unique<fixture::WorkDir>();
        writeProgram();
        fixture::startPanel();
        popups.clear();
        onPopup = nullptr;
        rte::setPopupHandler([this](const QString& t, const QString& m) {
            popups << Popup{t, m};
            if (onPopup)
                onPopup(popups.last());
        });
    }
    void cleanup() {
        rte::setPopupHandler(nullptr);
        if (intVal(PANEL_GOLED) != 0)
            press(PANEL_GO);
        if (intVal(PANEL_LINKLED) != 0)
            press(PANEL_LINK);
        fixture::stopPanel();
        work.reset();
    }

    // The meter sees a spin for what it is: a notifier on a line whose far
    // end hung up fires on every turn.
    void meterSeesASpin() {
        PseudoTerminal hungUp;
        QVERIFY(hungUp.open()); // nobody holds the device: the master reports a hang-up
        QSocketNotifier spin(hungUp.masterFd(), QSocketNotifier::Read);
        Deliveries meter;
        QVERIFY(meter.over(kTurns) >= kTurns);
    }

    // The far side vanishes in the middle of things. The run is stopped
    // first, then the link-down look, one message naming the device (the
    // board, for the simulated one); the
    // program goes quiet, the knobs, the text, the check mark and every step
    // file are kept, and a new board connects and plays as before.
    void farSideVanishes_data() {
        QTest::addColumn<QString>("scene");
        QTest::addColumn<bool>("simulated");
        QTest::newRow("knob held, its timer running") << "knob" << false;
        QTest::newRow("automatic run") << "run" << false;
        QTest::newRow("automatic run, simulated board unplugged") << "run" << true;
        QTest::newRow("right after a save") << "save" << false;
        QTest::newRow("while the save's message is up") << "last save" << false;
    }
    void farSideVanishes() {
        QFETCH(QString, scene);
        QFETCH(bool, simulated);
        FarSide far(simulated);
        QVERIFY(far.create());
        const QString device = far.device();
        choosePort(far.port());
        press(PANEL_LINK);
        fixture::checkLinkLook(true);
        QMap<QString, QByteArray> files = stepFiles();
        QList<Popup> before; // messages the scene itself brings

        // Enabled changes of a knob from the fault on: a run must be stopped
        // (the knob usable) before the link-down look dims it again.
        QList<bool> knobEnabled;
        struct Watch : QObject {
            QList<bool>* seen;
            bool eventFilter(QObject* o, QEvent* e) override {
                if (e->type() == QEvent::EnabledChange)
                    *seen << static_cast<QWidget*>(o)->isEnabled();
                return false;
            }
        } watch;
        watch.seen = &knobEnabled;

        if (scene == "knob") {
            QTest::mousePress(knob(2), Qt::LeftButton, {}, fixture::knobPoint(knob(2), 120));
            QCOMPARE(timerOn(kChannels[2].timer), 1);
            QCOMPARE(rte::fireTimer(panelHandle, kChannels[2].timer), 1);
            QCOMPARE(far.read(5),
                     "#2" + QByteArray::number(intVal(PANEL_ANGLE2)).rightJustified(3, '0'));
        } else if (scene == "run") {
            SetCtrlVal(panelHandle, PANEL_PERIOD, 0.05);
            press(PANEL_GO);
            QCOMPARE(intVal(PANEL_GOLED), 1);
            // What the run and the line were doing, should the steps not come.
            const auto state = [&] {
                QStringList said;
                for (const Popup& p : popups)
                    said << p.first + ": " + p.second;
                return QStringLiteral("%1 steps arrived; running %2, link %3, %4 bytes to go%5 %6")
                    .arg(far.texts())
                    .arg(intVal(PANEL_GOLED))
                    .arg(intVal(PANEL_LINKLED))
                    .arg(GetOutQLen(far.port()))
                    .arg(far.portClosedOnBoard() ? ", the board's line closed;" : ";")
                    .arg(said.join(QStringLiteral("; ")));
            };
            QTRY_VERIFY2_WITH_TIMEOUT(far.texts() >= 4, qPrintable(state()), 10000);
        } else if (scene == "save" || scene == "last save") {
            const int item = scene == "save" ? 5 : 19;
            SetCtrlVal(panelHandle, PANEL_ANGLE4, 33);
            press(PANEL_CREAT);
            CheckListItem(panelHandle, PANEL_STEPLIST, item, 1);
            const QByteArray saved = "#0090#1090#2090#3090#4033#5090";
            files[QFileInfo(stepPath(item)).fileName()] = saved;
            if (scene == "last save") {
                // The far side goes while the operator reads the message: the
                // loss is noticed, and told once the message is closed.
                before << Popup{"生成指令", "已到达最后一步   "};
                onPopup = [&far, port = far.port()](const Popup& shown) {
                    if (shown.first != QStringLiteral("生成指令"))
                        return;
                    far.vanish();
                    QTRY_COMPARE(GetComFailure(port), int(COM_FAILURE_NO_DEVICE));
                    QCoreApplication::processEvents();
                    QCOMPARE(intVal(PANEL_LINKLED), 1);
                };
            }
            press(PANEL_SAVE);
            onPopup = nullptr;
            QCOMPARE(QFile(stepPath(item)).size(), qint64(saved.size()));
        }
        for (int c : kLinkKnobs)
            fixture::widget(c)->installEventFilter(&watch);
        QList<int> angles = knobAngles();
        QString text = textBox();
        QList<int> mark = checkedItems();

        if (scene != "last save")
            far.vanish();
        QTRY_COMPARE(intVal(PANEL_LINKLED), 0);
        if (scene == "run") {
            // Steps were played until the loss: what the last one left is kept.
            angles = knobAngles();
            text = textBox();
            mark = checkedItems();
        }
        if (scene == "knob") {
            // The operator lets go only now, over a dimmed knob.
            QTest::mouseRelease(knob(2), Qt::LeftButton, {}, fixture::knobPoint(knob(2), 150));
            QTRY_COMPARE(timerOn(kChannels[2].timer), 0);
        }

        fixture::checkLinkLook(false);
        if (scene == "run") {
            QCOMPARE(knobEnabled.first(), true); // the run was stopped first
            QCOMPARE(knobEnabled.last(), false);
        }
        QCOMPARE(popups.size(), before.size() + 1);
        QCOMPARE(popups.mid(0, before.size()), before);
        QCOMPARE(popups.last().first, QStringLiteral("连接中断"));
        // The simulated board is named as the board: its device has gone.
        QVERIFY2(popups.last().second.contains(simulated ? QStringLiteral("模拟舵机板已拔下") : device),
                 qPrintable(popups.last().second));
        for (const Channel& c : kChannels)
            QCOMPARE(timerOn(c.timer), 0);
        QCOMPARE(ComWrtByte(far.port(), '#'), int(RTE_ERR_BAD_PORT));
        QCOMPARE(GetInQLen(far.port()), int(RTE_ERR_BAD_PORT));
        QTRY_VERIFY(far.portClosedOnBoard());
        checkQuiet();
        QCOMPARE(popups.size(), before.size() + 1);

        QCOMPARE(knobAngles(), angles);
        QCOMPARE(textBox(), text);
        QCOMPARE(checkedItems(), mark);
        QCOMPARE(mark.size(), 1);
        QCOMPARE(stepFiles(), files);

        // Connected again (the simulated board is plugged in afresh), the
        // panel plays the step its check mark shows.
        FarSide again(simulated);
        QVERIFY(again.create());
        choosePort(again.port());
        press(PANEL_LINK);
        fixture::checkLinkLook(true);
        CheckListItem(panelHandle, PANEL_STEPLIST, 1, 1);
        press(PANEL_STEP);
        QTRY_COMPARE(again.texts(), 1);
        QCOMPARE(knobAngles()[0], 30);
        QCOMPARE(popups.size(), before.size() + 1);
    }

    // The real message box for a path that is one long word: it wraps at a
    // moderate width instead of growing to the screen's.
    void messageWrapsAtASaneWidth() {
        rte::setPopupHandler(nullptr);
        QLineEdit* field = selector()->lineEdit();
        field->setText(work->file(QString(300, u'b')));
        QTest::keyClick(field, Qt::Key_Return);
        QSize shown;
        QString text;
        QTimer closer;
        closer.setInterval(20);
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                shown = box->size();
                text = box->text();
                box->accept();
            }
        });
        closer.start();
        press(PANEL_LINK);
        closer.stop();
        QVERIFY2(text.contains(QStringLiteral("无法打开串口")), qPrintable(text));
        const int screen = QApplication::primaryScreen()->availableGeometry().width();
        // The width a box takes for ordinary text: half the screen, 500 at most.
        const int moderate = std::min(500, screen / 2);
        QVERIFY2(shown.width() > 0 && shown.width() <= moderate + 20,
                 qPrintable(
                     QStringLiteral("%1 wide on a screen %2 wide").arg(shown.width()).arg(screen)));
        fixture::checkLinkLook(false);
    }

    // A far side that reads 960 bytes a second, as a board at 9600 baud does,
    // while a run plays 90-byte steps every 0.05 s: twice what the line
    // carries. The link stays up, every step goes out whole and in order,
    // each waiting for the one before, the notice line says once that the
    // period is too short, and STOP takes effect at once, with nothing
    // left to come after the last step played.
    void slowFarSide() {
        const auto longStep = [](int k) {
            QByteArray text = "#0P" + QByteArray::number(10 + k) + ' ';
            while (text.size() < 90)
                text += "#1090";
            return text.left(90);
        };
        for (int k = 0; k < 3; ++k) {
            QFile f(stepPath(k));
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(longStep(k));
        }
        fixture::Board board;
        QVERIFY(board.create());
        long sent = 0;
        SetComTrafficTap([&sent](int, ComDirection d, const char*, int n) {
            if (d == COM_SENT)
                sent += n;
        });
        struct Reader {
            std::mutex mutex;
            QByteArray got;
            std::atomic<bool> stop{false};
            std::thread thread;
        } reader;
        reader.thread = std::thread([&reader, fd = board.pty.masterFd()] {
            auto next = std::chrono::steady_clock::now();
            while (!reader.stop) {
                std::this_thread::sleep_until(next += std::chrono::milliseconds(50));
                char chunk[48];
                const ssize_t n = ::read(fd, chunk, sizeof chunk);
                if (n > 0) {
                    const std::lock_guard<std::mutex> lock(reader.mutex);
                    reader.got.append(chunk, n);
                }
            }
        });
        const auto received = [&reader] {
            const std::lock_guard<std::mutex> lock(reader.mutex);
            return reader.got;
        };
        auto* notice = static_cast<QLabel*>(fixture::widget(PANEL_NOTICE));

        choosePort(board.port);
        press(PANEL_LINK);
        SetCtrlVal(panelHandle, PANEL_PERIOD, 0.05);
        press(PANEL_GO);
        QTRY_VERIFY(!notice->text().isEmpty());
        QVERIFY2(notice->text().contains(QStringLiteral("周期 0.05 秒对 9600 波特太短")) &&
                     notice->text().contains(QStringLiteral("91 个字节")),
                 qPrintable(notice->text()));
        notice->clear(); // were it said again, it would show again
        QTRY_VERIFY_WITH_TIMEOUT(received().count('\r') >= 30, 30000);
        QCOMPARE(notice->text(), QString());
        QCOMPARE(intVal(PANEL_LINKLED), 1);
        QVERIFY(popups.isEmpty());

        press(PANEL_GO);
        QCOMPARE(intVal(PANEL_GOLED), 0);
        QTRY_COMPARE_WITH_TIMEOUT(received().size(), qsizetype(sent), 10000);
        QTest::qWait(300);
        const QByteArray got = received();
        reader.stop = true;
        reader.thread.join();
        SetComTrafficTap(nullptr);
        QCOMPARE(got.size(), qsizetype(sent));
        const QList<QByteArray> lines = got.split('\r');
        QCOMPARE(lines.last(), QByteArray()); // the last step ended with its carriage return
        for (int k = 0; k + 1 < lines.size(); ++k)
            QCOMPARE(lines[k], longStep(k % 3));
        QCOMPARE(intVal(PANEL_LINKLED), 1);
        QVERIFY(popups.isEmpty());
        // Nothing is left watching the line once the run has stopped.
        checkQuiet();
    }

    // A save the disk refuses while the link is up: one message naming the
    // step file and the system's reason; the link, the check mark and every
    // step file (the one being saved too) stay as they were, and once the
    // disk takes files again the same press saves.
    // The disks are real where tests/with_small_disks.sh provides them: a
    // file system that is full, and one mounted read-only, which stops root
    // too.
    void saveRefusedByTheDisk_data() {
        QTest::addColumn<QString>("disk");
        QTest::addColumn<int>("error");
        QTest::newRow("disk full") << "full" << ENOSPC;
        QTest::newRow("CODE on a read-only disk") << "read-only disk" << EROFS;
    }
    void saveRefusedByTheDisk() {
        QFETCH(QString, disk);
        QFETCH(int, error);
        const QString disks = qEnvironmentVariable("KESTRAP_DISKS");
        if (disks.isEmpty())
            QSKIP("needs the disks of tests/with_small_disks.sh");
        const QString previous = QDir::currentPath();
        struct Back {
            QString to;
            ~Back() { QDir::setCurrent(to); }
        } back{previous};
        QString filler;
        if (disk == "full") {
            QVERIFY(QDir::setCurrent(disks + "/full"));
            writeProgram();
            // Every block taken: the rest of the file system in one file.
            filler = QDir::current().filePath("filler");
            QFile f(filler);
            QVERIFY(f.open(QIODevice::WriteOnly));
            const QByteArray block(4096, 'f');
            while (f.write(block) == block.size() && f.flush()) {
            }
        } else {
            QVERIFY(QDir::setCurrent(disks + "/rw"));
            writeProgram();
            QVERIFY(QDir::setCurrent(disks + "/ro"));
        }
        fixture::Board board;
        QVERIFY(board.create());
        choosePort(board.port);
        press(PANEL_LINK);
        fixture::checkLinkLook(true);
        const QMap<QString, QByteArray> files = stepFiles();
        QVERIFY(files.contains("01.pavre"));
        press(PANEL_CREAT);
        CheckListItem(panelHandle, PANEL_STEPLIST, 1, 1);

        press(PANEL_SAVE);

        QCOMPARE(popups.size(), 1);
        QCOMPARE(popups[0].first, QStringLiteral("保存步骤"));
        const QString message = popups[0].second;
        const QString prefix = "无法保存步骤文件 " + QDir::toNativeSeparators(stepPath(1)) + "：";
        QVERIFY2(message.startsWith(prefix), qPrintable(message));
        QVERIFY2(message.contains(QString::fromLocal8Bit(std::strerror(error))),
                 qPrintable(message));
        fixture::checkLinkLook(true);
        QCOMPARE(checkedItems(), QList<int>{1});
        QCOMPARE(stepFiles(), files);
        checkQuiet();
        QCOMPARE(popups.size(), 1);
        // The link went on working meanwhile.
        press(PANEL_ALLM);
        QCOMPARE(board.read(30), QByteArray("#0090#1090#2090#3090#4090#5090"));

        if (disk == "full") {
            QVERIFY(QFile::remove(filler));
            press(PANEL_SAVE);
            QCOMPARE(popups.size(), 1);
            QFile saved(stepPath(1));
            QVERIFY(saved.open(QIODevice::ReadOnly));
            QCOMPARE(saved.readAll(), QByteArray("#0090#1090#2090#3090#4090#5090"));
            QCOMPARE(checkedItems(), QList<int>{2});
        }
    }

    // A path typed into the port field that is not a serial port: one
    // message naming it and what to do, the link-down look, the typed path
    // kept for correcting, nothing left running; a port typed after it
    // connects at the same press.
    void typedPathIsNoPort_data() {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("advice");
        QTest::newRow("a plain file") << "file"
                                      << "不是串口";
        QTest::newRow("a folder") << "folder"
                                  << "不是串口";
        QTest::newRow("nothing there") << "nothing"
                                       << "找不到这个设备";
        QTest::newRow("a device that is no terminal") << "/dev/null"
                                                      << "不是串口";
        QTest::newRow("a path of 4096 characters") << "long"
                                                   << "这个路径太长";
        QTest::newRow("a name with a control character") << "control"
                                                         << "不是一个设备路径";
    }
    void typedPathIsNoPort() {
        QFETCH(QString, what);
        QFETCH(QString, advice);
        QString path = what;
        if (what == "file") {
            path = work->file("notaport");
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("#0090");
        } else if (what == "folder") {
            path = work->file("CODE");
        } else if (what == "nothing") {
            path = work->file("ttyNOTHERE");
        } else if (what == "long") {
            path = work->file(QString());
            path += QString(4096 - path.size(), u'a');
        } else if (what == "control") {
            path = QStringLiteral("/dev/tty\u0001S0");
        }
        const QMap<QString, QByteArray> files = stepFiles();
        QLineEdit* field = selector()->lineEdit();
        selector()->setFocus();
        field->selectAll();
        if (what == "long" || what == "control")
            field->setText(path); // pasted
        else
            QTest::keyClicks(field, path);
        QTest::keyClick(field, Qt::Key_Return);
        QVERIFY(popups.isEmpty()); // Enter only takes the path
        const int port = intVal(PANEL_COMPORT);
        QCOMPARE(QString::fromStdString(ComPortDevice(port)), path);

        press(PANEL_LINK);
        fixture::checkLinkLook(false);
        QCOMPARE(popups.size(), 1);
        QCOMPARE(popups[0].first, QStringLiteral("无法连接"));
        // A path too long to read is named by its start and its end; a
        // control character in it shows as a dot.
        const QString named = QString(path).replace(QChar(1), QChar(0x00B7));
        QVERIFY2(popups[0].second.contains(named.left(80)) && popups[0].second.contains(advice),
                 qPrintable(popups[0].second));
        QVERIFY2(popups[0].second.size() < 400, qPrintable(popups[0].second));
        QVERIFY2(popups[0].second.contains(QString::fromUtf8(GetComErrorText(port))),
                 qPrintable(popups[0].second));
        QVERIFY(field->text().contains(path));
        QCOMPARE(ComWrtByte(port, '#'), int(RTE_ERR_BAD_PORT));
        checkQuiet();
        QCOMPARE(popups.size(), 1);
        QCOMPARE(stepFiles(), files);
        QCOMPARE(QFileInfo(path).exists(),
                 what == "file" || what == "folder" || what == "/dev/null");

        fixture::Board board;
        QVERIFY(board.create());
        selector()->setFocus();
        field->selectAll();
        QTest::keyClicks(field, QString::fromStdString(board.pty.slavePath()));
        press(PANEL_LINK);
        fixture::checkLinkLook(true);
        QCOMPARE(ComPort, board.port);
        QCOMPARE(popups.size(), 1);
    }

    // A step file that is not a plain file, is huge, cannot be read, or
    // hides a jump behind a zero byte. 单步 plays it as what can be read of
    // it (an empty step when nothing can), says once why it cannot be read,
    // and the next press plays the next step at once; a run passes it by
    // lap after lap and says so once. Nothing is opened that could wait or
    // stream, and no step file changes.
    void hostileStepFiles_data() {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("reason");    // in the message; none for a file that can be read
        QTest::addColumn<QByteArray>("played"); // what the hostile step sends
        QTest::newRow("a FIFO") << "fifo"
                                << "这不是一个普通文件" << QByteArray();
        QTest::newRow("a link to /dev/zero") << "zero"
                                             << "这不是一个普通文件" << QByteArray();
        QTest::newRow("a sparse 2 GB file") << "huge"
                                            << "" << QByteArray("#0P45 \r");
        QTest::newRow("no read permission")
            << "unreadable" << QString::fromLocal8Bit(std::strerror(EACCES)) << QByteArray();
        QTest::newRow("a zero byte, then R05") << "zero byte"
                                               << "" << QByteArray();
    }
    void hostileStepFiles() {
        QFETCH(QString, what);
        QFETCH(QString, reason);
        QFETCH(QByteArray, played);
        const QString path = stepPath(1);
        QVERIFY(QFile::remove(path));
        if (what == "fifo") {
            QCOMPARE(::mkfifo(path.toLocal8Bit().constData(), 0666), 0);
        } else if (what == "zero") {
            QVERIFY(QFile::link("/dev/zero", path));
        } else {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            if (what == "zero byte")
                f.write(QByteArray("\0R05", 4));
            else
                f.write("#0P45 ");
            if (what == "huge")
                QVERIFY(f.resize(qint64(2) << 30));
            f.close();
            if (what == "unreadable") {
                QVERIFY(f.setPermissions({}));
                if (::access(path.toLocal8Bit().constData(), R_OK) == 0)
                    QSKIP("root reads any file: tst_faults_no_read_permission runs this as an "
                          "ordinary user");
            }
        }
        FarSide far(false);
        QVERIFY(far.create());
        choosePort(far.port());
        press(PANEL_LINK);
        fixture::checkLinkLook(true);
        const QMap<QString, QByteArray> files = stepFiles();
        CheckListItem(panelHandle, PANEL_STEPLIST, 1, 1);

        press(PANEL_STEP);

        QCOMPARE(checkedItems(), QList<int>{2});
        QCOMPARE(textBox(), QString::fromLatin1(played.left(played.size() - 1)));
        if (reason.isEmpty()) {
            QCOMPARE(popups.size(), 0);
        } else {
            QCOMPARE(popups.size(), 1);
            QCOMPARE(popups[0].first, QStringLiteral("读取步骤"));
            const QString message = popups[0].second;
            QVERIFY2(
                message.startsWith("无法读取步骤文件 " + QDir::toNativeSeparators(path) + "：") &&
                    message.contains(reason) && message.contains("空步骤"),
                qPrintable(message));
        }
        // The next press takes effect: step 2 goes out whole.
        const QByteArray step2 = kProgram[2].second + "\r";
        press(PANEL_STEP);
        QTRY_COMPARE(far.received(), played + step2);
        QCOMPARE(checkedItems(), QList<int>{3});

        // A run over steps 1 to 4 (the fourth jumps back to the first).
        const int told = popups.size();
        const qsizetype start = far.received().size();
        CheckListItem(panelHandle, PANEL_STEPLIST, 0, 1);
        SetCtrlVal(panelHandle, PANEL_PERIOD, 0.05);
        press(PANEL_GO);
        QTRY_VERIFY_WITH_TIMEOUT(far.received().count('\r') >= 7, 20000); // three laps
        press(PANEL_GO);
        QTRY_COMPARE(intVal(PANEL_GOLED), 0);
        QTRY_VERIFY(far.received().endsWith('\r'));
        QCOMPARE(popups.size(), told + (reason.isEmpty() ? 0 : 1));
        if (!reason.isEmpty())
            QVERIFY2(popups.last().second.contains(reason) &&
                         popups.last().second.contains("本次自动运行中不再提示"),
                     qPrintable(popups.last().second));
        const QByteArray lap = kProgram[0].second + "\r" + played + step2;
        const QByteArray run = far.received().mid(start);
        QVERIFY2(lap.repeated(run.size() / lap.size() + 1).startsWith(run), run.constData());
        fixture::checkLinkLook(true);
        QCOMPARE(stepFiles(), files);
        checkQuiet();
    }

    // Saving a step whose file is a link: the link is replaced by a plain
    // file holding the step, and nothing outside CODE is created or changed,
    // whatever the link names.
    void savesStayInCode_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("readOnly");
        QTest::newRow("a link out of CODE") << "victim.txt" << false;
        QTest::newRow("a link to a read-only file outside") << "victim.txt" << true;
        QTest::newRow("a dangling link") << "missing.txt" << false;
    }
    void savesStayInCode() {
        QFETCH(QString, target);
        QFETCH(bool, readOnly);
        QVERIFY(QDir().mkpath("outside"));
        QFile victim("outside/victim.txt");
        QVERIFY(victim.open(QIODevice::WriteOnly));
        victim.write("precious");
        victim.close();
        if (readOnly)
            QVERIFY(victim.setPermissions(QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        const QFile::Permissions permissions = victim.permissions();
        QVERIFY(QFile::remove(stepPath(1)));
        QVERIFY(QFile::link("../outside/" + target, stepPath(1)));
        const QMap<QString, QByteArray> outside = stepFiles("outside");
        QMap<QString, QByteArray> files = stepFiles();
        fixture::Board board;
        QVERIFY(board.create());
        choosePort(board.port);
        press(PANEL_LINK);
        SetCtrlVal(panelHandle, PANEL_ANGLE4, 33);
        press(PANEL_CREAT);
        CheckListItem(panelHandle, PANEL_STEPLIST, 1, 1);

        press(PANEL_SAVE);

        QCOMPARE(popups, QList<Popup>{});
        QCOMPARE(checkedItems(), QList<int>{2});
        const QByteArray saved = "#0090#1090#2090#3090#4033#5090";
        QVERIFY(!QFileInfo(stepPath(1)).isSymLink());
        files["01.pavre"] = saved;
        QCOMPARE(stepFiles(), files);
        QCOMPARE(stepFiles("outside"), outside);
        QCOMPARE(victim.permissions(), permissions);
        // And it plays from there.
        CheckListItem(panelHandle, PANEL_STEPLIST, 1, 1);
        press(PANEL_STEP);
        QCOMPARE(board.read(31), saved + "\r");
    }

    // A save killed between writing and renaming leaves its temporary file;
    // the next start removes it and the step is as it was. A save going on
    // in another panel at that moment is left to finish.
    void interruptedSaveClearedAtStart() {
        const QMap<QString, QByteArray> files = stepFiles();
        fixture::stopPanel();
        QProcess killed;
        killed.start(INTERRUPTED_WRITE_EXE, {stepPath(1), "#R04", "kill"});
        QVERIFY(killed.waitForFinished(10000));
        QCOMPARE(killed.exitStatus(), QProcess::CrashExit);
        QProcess going;
        going.start(INTERRUPTED_WRITE_EXE, {stepPath(3), "#R02", "hold"});
        QVERIFY(going.waitForReadyRead(10000));
        QCOMPARE(going.readLine(), QByteArray("writing\n"));
        QCOMPARE(stepFiles().size(), files.size() + 2);

        fixture::startPanel();

        QMap<QString, QByteArray> now = stepFiles();
        QCOMPARE(now.size(), files.size() + 1);
        const QStringList names = now.keys();
        QCOMPARE(names.filter(QRegularExpression("^03\\.pavre\\.saving-")).size(), 1);
        going.closeWriteChannel();
        QVERIFY(going.waitForFinished(10000));
        QCOMPARE(going.exitCode(), 0);
        QMap<QString, QByteArray> expected = files;
        expected["03.pavre"] = "#R02";
        QCOMPARE(stepFiles(), expected);
        QCOMPARE(popups, QList<Popup>{});
    }

    // A program's kestrap.ini with many lines that cannot be used, or values
    // that hold a NUL or run on for kilobytes: read at once, and one message
    // that lists the first ten problems, each cut short, and says how many
    // more there are.
    void settingsMessagesAreShort_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("says");
        QByteArray many = "[motion]\n";
        for (int i = 0; i < 30000; ++i)
            many += "x\n";
        QTest::newRow("30,000 bad lines") << many << "……还有 29990 处不能使用的设置没有列出";
        QTest::newRow("300 bad lines") << "[limits]\n" + QByteArray("channel9=1,2\n").repeated(300)
                                       << "……还有 290 处不能使用的设置没有列出";
        QTest::newRow("a NUL in a value") << QByteArray("[motion]\nspeed=6@0\n").replace('@', '\0')
                                          << "[motion] speed=6·0：不是整数";
        QTest::newRow("a value of 60 KB") << "[limits]\nchannel0=" + QByteArray(60000, 'x') + "\n"
                                          << "[limits] channel0=" + QString(51, u'x') + "…：";
    }
    void settingsMessagesAreShort() {
        QFETCH(QByteArray, file);
        QFETCH(QString, says);
        QFile f("kestrap.ini");
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(f.write(file), file.size());
        f.close();
        LoadMotionSettings(); // as a start, or 打开程序…, reads it
        QCOMPARE(popups.size(), 1);
        const QString m = popups[0].second;
        QVERIFY2(m.contains(says), qPrintable(m.left(3000)));
        QVERIFY2(!m.contains(QChar(0)), qPrintable(m));
        QVERIFY2(m.count(u'\n') <= 11 && m.size() < 2000, qPrintable(m.left(3000)));
        QFile::remove("kestrap.ini");
        LoadMotionSettings();
    }

    // The real message box, for texts of every length: never taller than
    // the screen, its OK button on it; a text too long for a box scrolls in
    // a field of its own, whole.
    void noMessageTallerThanTheScreen_data() {
        QTest::addColumn<int>("lines");
        QTest::newRow("one line") << 1;
        QTest::newRow("40 lines") << 40;
        QTest::newRow("300 lines") << 300;
        QTest::newRow("30,000 lines") << 30000;
    }
    void noMessageTallerThanTheScreen() {
        QFETCH(int, lines);
        std::string text;
        for (int i = 0; i < lines; ++i)
            text += "第 " + std::to_string(i + 1) + " 行：[motion] x：不是“名称=值”的形式\n";
        text += "最后一行";
        rte::setPopupHandler(nullptr);
        QRect frame, button;
        QString shown;
        QTimer closer;
        closer.setInterval(20);
        QObject::connect(&closer, &QTimer::timeout, [&] {
            QWidget* box = QApplication::activeModalWidget();
            if (!box || box == rte::panelWidget(panelHandle))
                return;
            frame = box->frameGeometry();
            if (auto* m = qobject_cast<QMessageBox*>(box))
                shown = m->text();
            else if (auto* field = box->findChild<QPlainTextEdit*>())
                shown = field->toPlainText();
            for (QPushButton* b : box->findChildren<QPushButton*>()) {
                button = QRect(b->mapToGlobal(QPoint(0, 0)), b->size());
                b->click();
            }
        });
        closer.start();
        MessagePopup(Text::verbatim("运动设置"), Text::verbatim(text));
        closer.stop();
        const QRect screen = QApplication::primaryScreen()->availableGeometry();
        QVERIFY2(frame.height() > 0 && frame.height() <= screen.height(),
                 qPrintable(QStringLiteral("%1 high on a screen %2 high")
                                .arg(frame.height())
                                .arg(screen.height())));
        QVERIFY2(screen.contains(button),
                 qPrintable(QStringLiteral("the button at %1,%2").arg(button.x()).arg(button.y())));
        shown.remove(QChar(0x200B)); // where a long word may wrap
        QVERIFY(shown.endsWith("最后一行"));
        QCOMPARE(shown.count(u'\n'), lines);
    }

    // A program folder with a name the file system allows but a path cannot
    // carry as text: not UTF-8, or a path longer than the system's calls
    // take. It works as any other: the title shows it (replacement
    // characters where it cannot be shown), the list follows a step changed
    // on disk, and it is remembered exactly and opened again at the next
    // start.
    void oddFolderNames_data() {
        QTest::addColumn<QByteArray>("name"); // under the work folder; '/' makes levels
        QTest::newRow("not UTF-8") << QByteArray("arm\xff\xfe"
                                                 "2");
        QByteArray deep;
        for (int level = 0; level < 25; ++level)
            deep += (level ? "/" : "") + QByteArray(200, char('a' + level % 26));
        QTest::newRow("a path of more than 5,000 bytes") << deep;
        QTest::newRow("both") << deep + "/\xe6\x9c\xba\xff";
    }
    void oddFolderNames() {
        QFETCH(QByteArray, name);
        fixture::stopPanel();
        const QByteArray top = QFile::encodeName(work->path());
        // What the toolkit cannot remove: a name that is not text goes by its
        // bytes, a tree too deep for a path by the system's own command.
        const auto removed = qScopeGuard([&] {
            const QByteArray first = top + '/' + name.split('/')[0];
            std::error_code ec;
            std::filesystem::remove_all(first.toStdString(), ec);
            if (ec)
                QProcess::execute("rm", {"-rf", QFile::decodeName(first)});
        });
        for (const QByteArray& level : name.split('/')) {
            QVERIFY(::mkdir(level.constData(), 0755) == 0 && ::chdir(level.constData()) == 0);
        }
        const std::string folder = (top + '/' + name).toStdString();
        QVERIFY(::mkdir("CODE", 0755) == 0);
        writeHere("CODE/00.pavre", "#R01");
        fixture::startPanel();
        std::string shown;
        FilePathToUtf8(folder.c_str(), &shown);
        QCOMPARE(title(), QString::fromStdString(shown) + " — Kestrap 舵机控制面板");
        QVERIFY(!title().startsWith(" — ")); // the path was once dropped as too long
        QCOMPARE(RecentPrograms().at(0), folder);

        writeHere("CODE/01.pavre", "#3P45 "); // by another program
        QTRY_VERIFY2_WITH_TIMEOUT(itemText(1).endsWith("  3:45"), qPrintable(itemText(1)), 5000);

        // The next start, from a folder that cannot hold a program.
        QTimer::singleShot(0, [] { press(PANEL_QUIT); });
        QCOMPARE(RunUserInterface(), 0);
        fixture::stopPanel();
        QCOMPARE(SetDir("/"), 0);
        fixture::restartPanel();
        std::string here;
        QCOMPARE(GetDir(&here), 0);
        QCOMPARE(here, folder);
        QVERIFY2(itemText(0).endsWith("  → 步骤 1"), qPrintable(itemText(0)));
        // The folder chooser knows it only as text, and gives its bytes back.
        rte::setDirSelectHandler([](const QString&, const QString& start) { return start; });
        std::string chosen;
        QCOMPARE(DirSelectPopup(folder.c_str(), Text(), &chosen), int(VAL_DIRECTORY_SELECTED));
        rte::setDirSelectHandler(nullptr);
        QCOMPARE(chosen, folder);
        QCOMPARE(popups, QList<Popup>{});
        QCOMPARE(SetDir(top.constData()), 0);
    }

    // The program folder renamed, moved, replaced or removed while it is
    // open: the title and the list follow it (and so do the settings), a
    // save goes where the title says, and a folder gone for good is told
    // once.
    void programFolderMovedWhileOpen_data() {
        QTest::addColumn<QString>("what");
        QTest::newRow("renamed") << "renamed";
        QTest::newRow("moved into another folder") << "moved";
        QTest::newRow("removed, and a backup put in its place") << "replaced";
        QTest::newRow("removed") << "removed";
    }
    void programFolderMovedWhileOpen() {
        QFETCH(QString, what);
        fixture::stopPanel();
        const QString was = work->file("arm");
        QVERIFY(QDir().mkpath(was + "/CODE"));
        QVERIFY(QDir::setCurrent(was));
        fixture::writeStep(0, "#R01");
        fixture::startPanel();
        QCOMPARE(title(), was + " — Kestrap 舵机控制面板");

        QString now = was;
        if (what == "renamed")
            now = work->file("arm, renamed");
        if (what == "moved") {
            QVERIFY(QDir().mkpath(work->file("shelf")));
            now = work->file("shelf/arm");
        }
        if (what == "replaced") {
            QVERIFY(QDir().mkpath(work->file("backup/CODE")));
            QFile backup(work->file("backup/CODE/00.pavre"));
            QVERIFY(backup.open(QIODevice::WriteOnly));
            backup.write("#2P30 ");
            backup.close();
            QVERIFY(QDir(was).removeRecursively());
            QVERIFY(QDir().rename(work->file("backup"), was));
        } else if (what == "removed") {
            QVERIFY(QDir(was).removeRecursively());
        } else {
            QVERIFY(QDir().rename(was, now));
        }
        if (what == "removed") {
            QTRY_COMPARE_WITH_TIMEOUT(popups.size(), 1, 5000);
            QCOMPARE(popups[0].first, QStringLiteral("打开程序"));
            QVERIFY2(popups[0].second.contains(was) && popups[0].second.contains("已经不在了"),
                     qPrintable(popups[0].second));
            QTest::qWait(200); // what else comes of the removal says nothing more
            QCOMPARE(popups.size(), 1);
            QCOMPARE(title(), was + " — Kestrap 舵机控制面板");
            QVERIFY(QDir::setCurrent(work->path()));
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(title(), now + " — Kestrap 舵机控制面板", 5000);
        if (what == "replaced")
            QTRY_VERIFY2_WITH_TIMEOUT(itemText(0).endsWith("  2:30"), qPrintable(itemText(0)),
                                      5000);
        QCOMPARE(RecentPrograms().at(0), now.toStdString());
        // The list follows the folder where it is now, and a save goes there.
        QFile outside(now + "/CODE/01.pavre");
        QVERIFY(outside.open(QIODevice::WriteOnly));
        outside.write("#4P20 ");
        outside.close();
        QTRY_VERIFY2_WITH_TIMEOUT(itemText(1).endsWith("  4:20"), qPrintable(itemText(1)), 5000);
        ResetTextBox(panelHandle, PANEL_CODEBOX, "#R02");
        SetCtrlAttribute(panelHandle, PANEL_SAVE, ATTR_DIMMED, 0);
        CheckListItem(panelHandle, PANEL_STEPLIST, 0, 0);
        CheckListItem(panelHandle, PANEL_STEPLIST, 2, 1);
        press(PANEL_SAVE);
        QCOMPARE(contents(now + "/CODE/02.pavre"), QByteArray("#R02"));
        QCOMPARE(popups, QList<Popup>{});
        QVERIFY(QDir::setCurrent(work->path()));
    }

    // What a run refuses is refused when it would take effect, however it
    // was reached: GO pressed through a screen reader (which presses a
    // button behind a menu or a modal dialog) while the menu of programs,
    // the folder chooser or the motion settings dialog is up. The menu and
    // the chooser close with no choice made, and the dialog's OK says why
    // it changes nothing; the run plays the program it started with.
    void runChecksWhereTheActionHappens_data() {
        QTest::addColumn<QString>("up");
        QTest::newRow("the menu of programs used before") << "menu";
        QTest::newRow("the real menu, on the screen") << "real menu";
        QTest::newRow("the folder chooser") << "chooser";
        QTest::newRow("the motion settings dialog") << "settings";
    }
    void runChecksWhereTheActionHappens() {
        QFETCH(QString, up);
        // The press shows on the button first and lands a moment later, while
        // the menu or the chooser is still up.
        const auto pressGoByScreenReader = [] {
            auto* button = static_cast<QAbstractButton*>(fixture::widget(PANEL_GO));
            QAccessibleInterface* go = QAccessible::queryAccessibleInterface(button);
            QVERIFY(go && go->actionInterface());
            go->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
            QTRY_VERIFY_WITH_TIMEOUT(!button->isDown(), 10000);
        };
        QTemporaryDir other;
        QVERIFY(QDir().mkpath(other.filePath("CODE")));
        QFile step(other.filePath("CODE/00.pavre"));
        QVERIFY(step.open(QIODevice::WriteOnly));
        step.write("#5P10 ");
        step.close();
        if (up.endsWith("menu"))
            RememberProgram(other.path().toStdString());
        fixture::pressLink();
        QCOMPARE(fixture::linkState(), 1);
        const QString program = QDir::currentPath();
        int offered = 0;
        rte::setMenuHandler([&](const QStringList& entries) {
            offered = static_cast<int>(entries.size());
            pressGoByScreenReader();
            return 0; // the other program
        });
        rte::setDirSelectHandler([&](const QString&, const QString&) {
            ++offered;
            pressGoByScreenReader();
            return other.path();
        });
        if (up == "settings") {
            press(PANEL_SETTINGS);
            auto* speed =
                static_cast<QSpinBox*>(rte::controlWidget(SettingsPanel(), SETTINGS_SPEED));
            speed->setValue(60);
            pressGoByScreenReader();
            QTRY_COMPARE(intVal(PANEL_GOLED), 1);
            QTest::mouseClick(rte::controlWidget(SettingsPanel(), SETTINGS_OK), Qt::LeftButton);
            QCOMPARE(popups.size(), 1);
            QVERIFY2(popups[0].second.contains("自动运行中不能改变运动设置"),
                     qPrintable(popups[0].second));
            QCOMPARE(Motion.speed, 0);
            QVERIFY(rte::panelWidget(SettingsPanel())->isVisible());
            press(PANEL_GO);
            QTest::mouseClick(rte::controlWidget(SettingsPanel(), SETTINGS_OK), Qt::LeftButton);
            QCOMPARE(Motion.speed, 60); // and after STOP it takes effect
            popups.clear();
        } else if (up == "real menu") {
            rte::setMenuHandler(nullptr);
            bool leftOpen = false;
            QTimer::singleShot(100, [&] {
                QVERIFY(QApplication::activePopupWidget());
                QAccessibleInterface* go =
                    QAccessible::queryAccessibleInterface(fixture::widget(PANEL_GO));
                go->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
            });
            QTimer::singleShot(5000, [&] { // a menu that stayed: closed, and a failure
                if (QWidget* menu = QApplication::activePopupWidget()) {
                    leftOpen = true;
                    menu->close();
                }
            });
            press(PANEL_OPENPROGRAM);
            QVERIFY(!leftOpen);
            QCOMPARE(intVal(PANEL_GOLED), 1);
            QCOMPARE(QDir::currentPath(), program);
            press(PANEL_GO);
        } else {
            press(PANEL_OPENPROGRAM);
            rte::setMenuHandler(nullptr);
            rte::setDirSelectHandler(nullptr);
            QVERIFY(offered > 0);
            QCOMPARE(intVal(PANEL_GOLED), 1); // the press came, after the menu
            QCOMPARE(QDir::currentPath(), program);
            QCOMPARE(title(), QDir::toNativeSeparators(program) + " — Kestrap 舵机控制面板");
            press(PANEL_GO);
        }
        rte::setMenuHandler(nullptr);
        rte::setDirSelectHandler(nullptr);
        QCOMPARE(popups, QList<Popup>{});
    }

    // The real program, started where the system puts something in the way
    // of its settings, and asked to stop: it starts at once, says on
    // standard error what it cannot keep (once), and ends with 0 at SIGTERM
    // or SIGINT, its Quit keeping the settings as far as it can. With a
    // message box up while it starts (the motion settings of its program
    // refused), the request ends it all the same.
    void realProgramStopsAtOnce_data() {
        QTest::addColumn<QString>("inTheWay");
        QTest::addColumn<bool>("boxAtStart");
        QTest::addColumn<int>("signal");
        QTest::newRow("a folder in place of the settings' lock")
            << "lock folder" << false << int(SIGTERM);
        QTest::newRow("a folder in place of the settings' lock, SIGINT")
            << "lock folder" << false << int(SIGINT);
        QTest::newRow("the settings' lock held by another program")
            << "held lock" << false << int(SIGTERM);
        QTest::newRow("a lock left by a program on another machine")
            << "stale lock" << false << int(SIGTERM);
        QTest::newRow("a message box up at start") << "lock folder" << true << int(SIGTERM);
        QTest::newRow("a message box up at start, SIGINT") << "lock folder" << true << int(SIGINT);
    }
    void realProgramStopsAtOnce() {
        QFETCH(QString, inTheWay);
        QFETCH(bool, boxAtStart);
        QFETCH(int, signal);
        const QString config = work->file("config");
        const QString settings = config + "/Kestrap/kestrap.ini";
        const QString lock = settings + ".lock";
        QVERIFY(QDir().mkpath(config + "/Kestrap"));
        int holder = -1;
        if (inTheWay == "lock folder")
            QVERIFY(QDir().mkpath(lock));
        if (inTheWay == "held lock") {
            holder = ::open(QFile::encodeName(lock).constData(), O_RDWR | O_CREAT, 0600);
            QVERIFY(holder >= 0 && ::flock(holder, LOCK_EX) == 0);
        }
        const QByteArray staleLock = "99999999\nkestrap\nanother-machine\n";
        if (inTheWay == "stale lock") {
            QFile f(lock);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(staleLock);
        }
        if (boxAtStart) {
            QFile motion("kestrap.ini");
            QVERIFY(motion.open(QIODevice::WriteOnly));
            motion.write("[motion]\nspeed=fast\n");
        }
        const QMap<QString, QByteArray> files = stepFiles();

        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_CONFIG_HOME", config);
        program.setProcessEnvironment(env);
        program.setWorkingDirectory(work->path());
        QElapsedTimer clock;
        clock.start();
        program.start(KESTRAP_EXE, QStringList());
        QVERIFY(program.waitForStarted(10000));
        // Up: it has said that it cannot keep the settings, or it has kept
        // the program folder it opened.
        QByteArray said;
        const auto up = [&] {
            said += program.readAllStandardError();
            return inTheWay == "stale lock" ? contents(settings).contains("recent1=")
                                            : said.contains("the settings are not kept");
        };
        QTRY_VERIFY_WITH_TIMEOUT(up(), 20000);
        const qint64 started = clock.restart();
        QTest::qWait(200); // whatever it does right after start, it does now
        clock.restart();
        QCOMPARE(::kill(static_cast<pid_t>(program.processId()), signal), 0);
        QVERIFY(program.waitForFinished(10000));
        const qint64 ended = clock.elapsed();
        said += program.readAllStandardError();
        qInfo("up after %lld ms; ended %lld ms after the signal", started, ended);
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);

        const QList<QByteArray> lines = said.split('\n');
        QList<QByteArray> notKept;
        for (const QByteArray& line : lines)
            if (line.contains("not kept"))
                notKept << line;
        if (inTheWay == "stale lock") {
            QVERIFY2(notKept.isEmpty(), said.constData());
            QVERIFY(!QFileInfo::exists(lock)); // taken over, then let go
            QVERIFY2(contents(settings).contains("baud=9600"), contents(settings).constData());
        } else {
            QVERIFY2(notKept.size() == 1 && notKept[0].startsWith("kestrap: ") &&
                         notKept[0].contains(QFile::encodeName(lock)),
                     said.constData());
            QVERIFY(!QFileInfo::exists(settings));
        }
        if (inTheWay == "lock folder")
            QVERIFY(QFileInfo(lock).isDir());
        if (holder >= 0) {
            QVERIFY(QFileInfo(lock).isFile());
            ::close(holder);
        }
        QCOMPARE(stepFiles(), files);
    }
};

QTEST_MAIN(FaultsTest)
#include "tst_faults.moc"
