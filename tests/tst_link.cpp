// The servo link: connecting and disconnecting with the Link button, the
// receive handler, the port selector, and every way a port can fail.

#include "app/settings.h"
#include "app/shell.h"
#include "fixture.h"
#include "link/frame.h"
#include "link/link.h"
#include "panel/controls.h"
#include "panel/state.h"
#include "rte/dispatch.h"
#include "app/widgets/portselector.h"
#include "rte/rs232.h"
#include "rte/settings.h"
#include "rte/testing.h"
#include "rte/ui.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDateTime>
#include <QDial>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QSysInfo>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <cerrno>
#include <thread>
#ifdef Q_OS_UNIX
#include <poll.h>
#include <unistd.h>
#endif

namespace {

using fixture::checkLinkLook;
using fixture::choosePort;
using fixture::selector;

using fixture::deviceHeld;
using fixture::lineSpeed;

// The lock file that a program holding the board's device leaves behind
// when it is killed; empty when it keeps none.
std::string lockLeftBehind(const fixture::Board& board) {
    const QString device = QString::fromStdString(board.pty.slavePath());
    QProcess holder;
    holder.start(HOLD_PORT_EXE, {device});
    if (!holder.waitForReadyRead(10000))
        return {};
    const int port = ComPortNumberForDevice(device.toLocal8Bit().constData());
    std::string lockFile;
    {
        fixture::Popups busy;
        OpenComConfig(port, "", 9600, PARITY_NONE, 8, 1, 512, 512);
        lockFile = GetComLockFile(port);
    }
    holder.kill();
    holder.waitForFinished(10000);
    return QFile::exists(QString::fromStdString(lockFile)) ? lockFile : std::string();
}

// Who has the board's device open, where the system tells (/proc): each
// process by its id and command line, for a test that finds the device held
// when nothing of its own should hold it.
QString holdersOf(const fixture::Board& board) {
    const QString path = QString::fromStdString(board.pty.slavePath());
    QStringList holders;
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool process = false;
        pid.toLongLong(&process);
        if (!process)
            continue; // self, thread-self and the system's own entries
        const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
        for (const QFileInfo& fd : fds.entryInfoList(QDir::System | QDir::NoDotAndDotDot)) {
            if (fd.symLinkTarget() != path)
                continue;
            QFile command(QStringLiteral("/proc/%1/cmdline").arg(pid));
            QByteArray words = command.open(QIODevice::ReadOnly) ? command.readAll() : QByteArray();
            holders << pid + QStringLiteral(" (") +
                           QString::fromLocal8Bit(words.replace('\0', ' ')).trimmed() + u')';
            break;
        }
    }
    return path + QStringLiteral(" held by ") +
           (holders.isEmpty() ? QStringLiteral("no process found")
                              : holders.join(QStringLiteral(", "))) +
           QStringLiteral("; this test is %1").arg(QCoreApplication::applicationPid());
}

// The tests of lock files skip, saying why, where the system keeps none.
#define SKIP_WITHOUT_LOCK_FILES()                                                                  \
    do {                                                                                           \
        QString why;                                                                               \
        if (!fixture::lockFilesKept(&why))                                                         \
            QSKIP(qPrintable(why));                                                                \
    } while (0)

// Everything on the panel that bytes from the board must never change.
QString panelContents() {
    QString s;
    for (int knob :
         {PANEL_ANGLE0, PANEL_ANGLE1, PANEL_ANGLE2, PANEL_ANGLE3, PANEL_ANGLE4, PANEL_ANGLE5})
        s += QString::number(static_cast<QDial*>(fixture::widget(knob))->value()) + ',';
    s += static_cast<QPlainTextEdit*>(fixture::widget(PANEL_CODEBOX))->toPlainText() + '|';
    auto* list = static_cast<QListWidget*>(fixture::widget(PANEL_STEPLIST));
    for (int i = 0; i < list->count(); ++i)
        s += list->item(i)->checkState() == Qt::Checked ? 'x' : '.';
    s += QString::number(list->currentRow());
    return s;
}

// How often the event loop wakes up while nothing should be happening: a
// few dozen times, where a device that keeps reporting errors makes it
// thousands.
int wakeupsWithin(int ms) {
    int n = 0;
    auto* dispatcher = QAbstractEventDispatcher::instance();
    const auto c = QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, [&n] { ++n; });
    QTest::qWait(ms);
    QObject::disconnect(c);
    return n;
}

// Opens a port without the panel, as the link would.
bool openPlain(int port) { return OpenComConfig(port, "", 9600, PARITY_NONE, 8, 1, 512, 512) == 0; }

} // namespace

class LinkTest : public QObject {
    Q_OBJECT
    int panel = 0;

private slots:
    void init() {
        panel = fixture::startPanel();
        fixture::armUnexpectedPopups();
    }
    void cleanup() {
        const QStringList unexpected = fixture::endPanelTest();
        QVERIFY2(unexpected.isEmpty(), qPrintable(unexpected.join('\n')));
    }

    void connectAndDisconnect() {
        fixture::Board board;
        QVERIFY(board.create());
        choosePort(board.port);
        checkLinkLook(false);
        QVERIFY2(!deviceHeld(board), qPrintable(holdersOf(board)));

        fixture::pressLink();
        checkLinkLook(true);
        QCOMPARE(ComPort, board.port);
        QVERIFY(deviceHeld(board));
        QCOMPARE(ComWrtByte(ComPort, '#'), 1);
        QCOMPARE(board.read(1), QByteArray("#"));
        // The receive handler is in place: what the board sends is drained.
        int received = 0;
        SetComTrafficTap([&received](int, ComDirection d, const char*, int count) {
            received += d == COM_RECEIVED ? count : 0;
        });
        board.pty.write("#0090#1090#2090#3090#4090");
        QTRY_COMPARE(received, 25);
        SetComTrafficTap(nullptr);
        QCOMPARE(GetInQLen(ComPort), 0);

        fixture::pressLink();
        checkLinkLook(false);
        QVERIFY2(!deviceHeld(board), qPrintable(holdersOf(board)));
        QCOMPARE(ComWrtByte(board.port, '#'), int(RTE_ERR_BAD_PORT));
        QCOMPARE(CloseCom(board.port), int(RTE_ERR_BAD_PORT));

        // And up again: the press can be repeated as often as the operator likes.
        fixture::pressLink();
        checkLinkLook(true);
        QVERIFY(deviceHeld(board));
    }

    // The port is chosen at every connect, and runs at the rate the second
    // setting shows then.
    void settingsReadAtEveryConnect() {
        fixture::Board first, second;
        QVERIFY(first.create() && second.create());
        choosePort(first.port);
        fixture::pressLink();
        QCOMPARE(lineSpeed(first), 9600L);
        fixture::pressLink();

        choosePort(second.port);
        QCOMPARE(SetCtrlVal(panel, PANEL_PORTSET, 115200), 0);
        fixture::pressLink();
        QCOMPARE(ComPort, second.port);
        QVERIFY(deviceHeld(second));
        QVERIFY(!deviceHeld(first));
        QCOMPARE(lineSpeed(second), 115200L);
        QVERIFY(fixture::linePlain8N1(second));
        fixture::pressLink();

        QCOMPARE(SetCtrlVal(panel, PANEL_PORTSET, 1200), 0);
        fixture::pressLink();
        QCOMPARE(lineSpeed(second), 1200L);
    }

    void onlyCommitActs() {
        fixture::Board board;
        QVERIFY(board.create());
        choosePort(board.port);
        for (int event : {EVENT_LEFT_CLICK, EVENT_GOT_FOCUS, EVENT_LOST_FOCUS, EVENT_KEYPRESS})
            QCOMPARE(LinkCBK(panel, PANEL_LINK, event, nullptr, 0, 0), 0);
        checkLinkLook(false);
        QVERIFY2(!deviceHeld(board), qPrintable(holdersOf(board)));
    }

    // The handler reads what is waiting on the port it is called for, at
    // most 9 bytes, and empties the queue; nothing else changes.
    void receiveHandler_data() {
        QTest::addColumn<int>("waiting");
        QTest::addColumn<bool>("open");
        QTest::newRow("3 bytes") << 3 << true;
        QTest::newRow("25 bytes") << 25 << true;
        QTest::newRow("already empty") << 0 << true;
        QTest::newRow("port not open") << 0 << false;
    }
    void receiveHandler() {
        QFETCH(int, waiting);
        QFETCH(bool, open);
        fixture::Board board;
        QVERIFY(board.create());
        if (open)
            QVERIFY2(openPlain(board.port), GetComErrorText(board.port));
        board.pty.write(std::string(static_cast<std::size_t>(waiting), 'k'));
        if (open)
            QTRY_COMPARE(GetInQLen(board.port), waiting);
        SetCtrlVal(panel, PANEL_ANGLE2, 33);
        ResetTextBox(panel, PANEL_CODEBOX, "#R05");
        const QString before = panelContents();
        ComPort = board.port + 100; // the handler goes by the port it is given
        comcallback(board.port, LWRS_RXCHAR, nullptr);
        QCOMPARE(ComPort, board.port + 100);
        QCOMPARE(panelContents(), before);
        if (!open)
            return;
        QCOMPARE(GetInQLen(board.port), 0);
        // The port still works after the flush.
        board.pty.write("ab");
        QTRY_COMPARE(GetInQLen(board.port), 2);
        char two[3] = {};
        QCOMPARE(ComRd(board.port, two, 2), 2);
        QCOMPARE(QByteArray(two), QByteArray("ab"));
        CloseCom(board.port);
    }

    // A board that sends without pause: the panel still takes the operator's
    // presses, and the bytes do not pile up.
    void floodingBoard() {
        fixture::Board board;
        QVERIFY(board.create());
        choosePort(board.port);
        fixture::pressLink();
        std::atomic<bool> stop{false};
        std::thread flood([&board, &stop] {
            const std::string chunk(4096, 'F');
#ifdef Q_OS_UNIX
            // Never blocked for long: a write finds room or waits 10 ms.
            const int fd = board.pty.masterFd();
            while (!stop) {
                if (::write(fd, chunk.data(), chunk.size()) < 0 && errno != EAGAIN)
                    break;
                pollfd p{fd, POLLOUT, 0};
                poll(&p, 1, 10);
            }
#else
            while (!stop && board.pty.write(chunk)) {
            }
#endif
        });
        QTest::qWait(300);
        QVERIFY(GetInQLen(ComPort) < 1 << 20);
        fixture::pressLink();
        checkLinkLook(false);
        stop = true;
        flood.join();
    }

    // While a popup holds callbacks back, a stream of bytes leaves one
    // receive call waiting, not one per arrival.
    void receiveCallsDoNotPileUp() {
        static int calls;
        calls = 0;
        struct Rx {
            static void count(int, int, void*) { ++calls; }
        };
        fixture::Board board;
        QVERIFY(board.create());
        QVERIFY2(openPlain(board.port), GetComErrorText(board.port));
        QCOMPARE(InstallComCallback(board.port, LWRS_RXCHAR, 0, 0, Rx::count, nullptr), 0);
        rte::setPopupHandler(nullptr);
        int callsDuringPopup = -1;
        QTimer::singleShot(0, [&] {
            rte::dispatch([&] {
                for (int i = 0; i < 20; ++i)
                    QTimer::singleShot(10 * i, [&board] { board.pty.write("xyz"); });
                QTimer::singleShot(400, [] {
                    if (QWidget* box = QApplication::activeModalWidget())
                        box->close();
                });
                MessagePopup("t", "m");
                callsDuringPopup = calls;
            });
        });
        QTRY_VERIFY(callsDuringPopup >= 0);
        QCOMPARE(callsDuringPopup, 0);
        QTRY_COMPARE(calls, 1);
        board.pty.write("more");
        QTRY_VERIFY(calls >= 2);
        CloseCom(board.port);
    }

    // Open failures keep the link-down look and say, once, which port and why.
    void openFailures_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("advice");
        QTest::newRow("no such device") << "missing"
                                        << "找不到这个设备";
        QTest::newRow("not a serial port") << "file"
                                           << "不是串口";
        QTest::newRow("held by another program") << "held"
                                                 << "正被另一个程序";
        QTest::newRow("no permission") << "permission"
                                       << "dialout";
    }
    void openFailures() {
        QFETCH(QString, kind);
        QFETCH(QString, advice);
        QString why;
        if (kind == "permission" && !fixture::permissionsApply(&why))
            QSKIP(qPrintable(why));
        if (kind == "held" && !fixture::portsExclusive(&why))
            QSKIP(qPrintable(why));
        fixture::WorkDir work;
        fixture::Board board;
        QVERIFY(board.create());
        QString device = QString::fromStdString(board.pty.slavePath());
        QProcess holder;
        if (kind == "missing") {
            device = work.file("ttyGONE");
        } else if (kind == "file") {
            device = work.file("notaport");
            QFile f(device);
            QVERIFY(f.open(QIODevice::WriteOnly));
        } else if (kind == "held") {
            holder.start(HOLD_PORT_EXE, {device});
            QVERIFY(holder.waitForReadyRead(10000));
            QCOMPARE(holder.readAll(), QByteArray("held\n"));
        } else {
            QVERIFY(QFile::setPermissions(device, {}));
        }
        const int port = ComPortNumberForDevice(device.toLocal8Bit().constData());
        choosePort(port);
        fixture::Popups popups;
        fixture::pressLink();
        checkLinkLook(false);
        QCOMPARE(ComWrtByte(port, '#'), int(RTE_ERR_BAD_PORT));
        QCOMPARE(popups.seen.size(), 1);
        const QString message = popups.seen[0].second;
        QCOMPARE(popups.seen[0].first, QStringLiteral("无法连接"));
        QVERIFY2(message.contains(device), qPrintable(message));
        QVERIFY2(message.contains(advice), qPrintable(message));
        const QString reason = QString::fromUtf8(GetComErrorText(port));
        QVERIFY(!reason.isEmpty());
        QVERIFY2(message.contains(reason), qPrintable(message));

        if (kind == "held") {
            // The message names the program that holds the port.
            const QString who = QStringLiteral("hold_port，进程号 %1").arg(holder.processId());
            QVERIFY2(message.contains(who), qPrintable(message));
            // Once the other program lets go, the same press connects.
            holder.closeWriteChannel();
            QVERIFY(holder.waitForFinished(10000));
            fixture::pressLink();
            checkLinkLook(true);
            QCOMPARE(popups.seen.size(), 1);
        }
    }

    // An empty selector names no port, whatever port an earlier connect used.
    void nothingChosen() {
        fixture::Board board;
        QVERIFY(board.create());
        choosePort(board.port);
        fixture::pressLink();
        fixture::pressLink();
        selector()->clear();
        fixture::Popups popups;
        fixture::pressLink();
        checkLinkLook(false);
        QVERIFY2(!deviceHeld(board), qPrintable(holdersOf(board)));
        QCOMPARE(popups.seen.size(), 1);
        QVERIFY2(popups.seen[0].second.contains("没有选择串口"), qPrintable(popups.seen[0].second));
    }

    // The far side vanishes while the link is up: the link-down look, one
    // message naming the port and the reason, and a quiet program after.
    void farSideVanishes() {
        fixture::Board board;
        QVERIFY(board.create());
        const QString device = QString::fromStdString(board.pty.slavePath());
        choosePort(board.port);
        fixture::pressLink();
        checkLinkLook(true);
        fixture::Popups popups;
        board.pty.close();
        QTRY_COMPARE(fixture::linkState(), 0);
        checkLinkLook(false);
        QCOMPARE(popups.seen.size(), 1);
        QCOMPARE(popups.seen[0].first, QStringLiteral("连接中断"));
        const QString message = popups.seen[0].second;
        QVERIFY2(message.contains(device), qPrintable(message));
        // Whether the device node goes with the far side depends on the system.
        QVERIFY2(message.contains(QStringLiteral("：设备已不存在\n")) ||
                     message.contains(QStringLiteral("：设备已挂断\n")),
                 qPrintable(message));

        const int wakeups = wakeupsWithin(300);
        QVERIFY2(wakeups < 1000, qPrintable(QString::number(wakeups)));
        QCOMPARE(popups.seen.size(), 1);
        QCOMPARE(ComWrtByte(board.port, '#'), int(RTE_ERR_BAD_PORT));
        QCOMPARE(CloseCom(board.port), int(RTE_ERR_BAD_PORT));

        // A board plugged in again connects as before.
        fixture::Board again;
        QVERIFY(again.create());
        choosePort(again.port);
        fixture::pressLink();
        checkLinkLook(true);
        QCOMPARE(popups.seen.size(), 1);
    }

    // A port whose far side goes closes itself, so that the dead device
    // stops reporting errors, even with no one told of it.
    void deadPortClosesItself() {
        fixture::Board board;
        QVERIFY(board.create());
        QVERIFY2(openPlain(board.port), GetComErrorText(board.port));
        board.pty.close();
        QTRY_COMPARE(GetComFailure(board.port), int(COM_FAILURE_NO_DEVICE));
        // Not the stale text of some earlier call: whether the device node
        // goes with the far side depends on the system.
        const QString reason = QString::fromUtf8(GetComErrorText(board.port));
        QVERIFY2(reason == QStringLiteral("the device is gone") ||
                     reason == QStringLiteral("the far side hung up"),
                 qPrintable(reason));
        const int wakeups = wakeupsWithin(300);
        QVERIFY2(wakeups < 1000, qPrintable(QString::number(wakeups)));
        QCOMPARE(CloseCom(board.port), int(RTE_ERR_BAD_PORT)); // closed already
    }

    // What the device was given counts as waiting for as long as a line at
    // the port's settings takes to send it (a start bit, the data bits, the
    // stop bits): it neither empties faster than the line could send, nor
    // slower.
    void lineCountsOutAtItsRate_data() {
        QTest::addColumn<int>("dataBits");
        QTest::addColumn<int>("stopBits");
        QTest::addColumn<int>("bitsPerByte");
        QTest::newRow("8N1") << 8 << 1 << 10;
        QTest::newRow("8N2") << 8 << 2 << 11;
    }
    void lineCountsOutAtItsRate() {
        QFETCH(int, dataBits);
        QFETCH(int, stopBits);
        QFETCH(int, bitsPerByte);
        fixture::Board board;
        QVERIFY(board.create());
        QCOMPARE(OpenComConfig(board.port, "", 2400, PARITY_NONE, dataBits, stopBits, 512, 512), 0);
        const double perMs = 2400.0 / bitsPerByte / 1000.0;
        const QByteArray bytes(200, 'r');
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(ComWrt(board.port, bytes.constData(), int(bytes.size())), int(bytes.size()));
        const int waited = 300;
        QTest::qWait(waited);
        const int left = GetOutQLen(board.port);
        const qint64 elapsed = clock.elapsed();
        QVERIFY2(left >= bytes.size() - elapsed * perMs - 1,
                 qPrintable(QStringLiteral("%1 left after %2 ms").arg(left).arg(elapsed)));
        QVERIFY2(left <= bytes.size() - waited * perMs + 1,
                 qPrintable(QStringLiteral("%1 left after %2 ms").arg(left).arg(elapsed)));
        QCOMPARE(board.read(int(bytes.size())), bytes);
        CloseCom(board.port);
    }

    // The far side goes while the link is up: the port is closed once, at
    // once, the loss is told once with why, and the link takes its look
    // down without closing the port a second time (which would forget why).
    void lostPortIsClosedOnce() {
        fixture::Board board;
        QVERIFY(board.create());
        choosePort(board.port);
        fixture::pressLink();
        QCOMPARE(fixture::linkState(), 1);
        int closed = 0;
        const int observer = AddComPortObserver(
            [&closed, port = board.port](int p, ComPortEvent e, const ComLineSettings&) {
                closed += p == port && e == COM_PORT_CLOSED;
            });
        fixture::Popups popups;
        board.pty.close();
        QTRY_COMPARE(fixture::linkState(), 0);
        QCOMPARE(closed, 1);
        QCOMPARE(popups.seen.size(), 1);
        QVERIFY2(popups.seen[0].second.contains(QStringLiteral("设备已不存在")) ||
                     popups.seen[0].second.contains(QStringLiteral("设备已挂断")),
                 qPrintable(popups.seen[0].second));
        const int why = GetComLoss(board.port);
        QVERIFY2(why == COM_LOST_GONE || why == COM_LOST_HUNG_UP, qPrintable(QString::number(why)));
        QCOMPARE(ComWrtByte(board.port, '#'), int(RTE_ERR_BAD_PORT));
        QTest::qWait(100);
        QCOMPARE(closed, 1);
        QCOMPARE(popups.seen.size(), 1);
        RemoveComPortObserver(observer);
        checkLinkLook(false);
    }

    // The port's own queue holds exactly the size it was opened with,
    // behind a device that takes nothing more: what fits is queued, in
    // order, and the rest refused; once the far side reads, exactly those
    // bytes follow what the device held.
    void outputQueueHoldsItsSize_data() {
        QTest::addColumn<int>("size");
        QTest::newRow("one byte") << 1;
        QTest::newRow("the link's 512") << 512;
    }
    void outputQueueHoldsItsSize() {
        QFETCH(int, size);
        fixture::Board board;
        QVERIFY(board.create());
        QCOMPARE(OpenComConfig(board.port, "", 115200, PARITY_NONE, 8, 1, size, size), 0);
        // The device's own buffer filled by a second writer on the same line.
        qint64 held = 0;
        QString why;
        if (!fixture::fillDevice(board, &held, &why))
            QSKIP(qPrintable(why));
        QByteArray bytes;
        for (int i = 0; i < size + 100; ++i)
            bytes += char('a' + i % 26);
        // Written in one callback, as the program writes: nothing is handed
        // to the device before it returns, so the queue alone answers, even
        // where the system moves what the device held along meanwhile and
        // so makes room in it.
        int wrote = 0, byte = 0, pair = 0;
        rte::dispatch([&] {
            wrote = ComWrt(board.port, bytes.constData(), int(bytes.size()));
            byte = ComWrtByte(board.port, 'x');
            pair = ComWrt(board.port, "yz", 2);
        });
        QCOMPARE(wrote, size);
        QCOMPARE(byte, int(RTE_ERR_OUTPUT_FULL));
        QCOMPARE(pair, int(RTE_ERR_OUTPUT_FULL));
        QByteArray got;
        QTRY_COMPARE_WITH_TIMEOUT((got += board.readAll(0)).size(), held + size, 20000);
        QCOMPARE(got.mid(held), bytes.left(size));
        QCOMPARE(board.readAll(100), QByteArray());
        CloseCom(board.port);
    }

    // Sending into a link whose far side is gone: one message, not one per byte.
    void farSideGoneWhileSending() {
        fixture::Board board;
        QVERIFY(board.create());
        choosePort(board.port);
        fixture::pressLink();
        fixture::Popups popups;
        board.pty.close();
        for (int i = 0; i < 50; ++i)
            ComWrtByte(ComPort, '#');
        QTRY_COMPARE(fixture::linkState(), 0);
        QTest::qWait(100);
        QCOMPARE(popups.seen.size(), 1);
    }

    // A far side that takes nothing for a while: the device's buffer fills,
    // then the port's own queue, which refuses what does not fit. That is
    // waiting, not a lost port: once the far side reads, every byte arrives
    // in order and a call waiting for the line to empty comes. A real failure
    // while bytes wait (the far side gone) is still a lost port, told once.
    void fullOutputIsBackPressure_data() {
        QTest::addColumn<bool>("farSideGoes");
        QTest::newRow("the far side reads again") << false;
        QTest::newRow("the far side goes while bytes wait") << true;
    }
    void fullOutputIsBackPressure() {
        QFETCH(bool, farSideGoes);
        static int lost, emptied;
        lost = emptied = 0;
        fixture::Board board;
        QVERIFY(board.create());
        QCOMPARE(OpenComConfig(board.port, "", 115200, PARITY_NONE, 8, 1, 512, 512), 0);
        QCOMPARE(InstallComLostCallback(board.port, [](int, int, const char*) { ++lost; }), 0);
        QByteArray sent;
        int status = 0;
        while ((status = ComWrtByte(board.port, 'a' + sent.size() % 26)) == 1) {
            sent += char('a' + sent.size() % 26);
            QVERIFY(sent.size() < 1 << 22);
        }
        QCOMPARE(status, int(RTE_ERR_OUTPUT_FULL));
        QVERIFY(sent.size() > 512);
        QVERIFY(GetOutQLen(board.port) >= 512);
        QCOMPARE(CallWhenOutQAtMost(board.port, 0, [](int) { ++emptied; }), 0);
        QTest::qWait(200);
        QCOMPARE(lost, 0);
        QCOMPARE(emptied, 0);
        QVERIFY(GetInQLen(board.port) >= 0); // still open

        if (farSideGoes) {
            board.pty.close();
            QTRY_COMPARE(lost, 1);
            QCOMPARE(ComWrtByte(board.port, 'x'), int(RTE_ERR_BAD_PORT));
            QTest::qWait(200);
            QCOMPARE(lost, 1);
            QCOMPARE(emptied, 0); // dropped with the port, never called
            return;
        }
        QByteArray got;
        QTRY_COMPARE_WITH_TIMEOUT((got += board.readAll(0)).size(), sent.size(), 20000);
        QCOMPARE(got, sent);
        QTRY_COMPARE(emptied, 1);
        QCOMPARE(GetOutQLen(board.port), 0);
        QCOMPARE(lost, 0);
        QCOMPARE(ComWrtByte(board.port, '#'), 1);
        QCOMPARE(board.read(1), QByteArray("#"));
        CloseCom(board.port);
    }

    // A lock whose program has let go of the device but keeps it locked:
    // the press returns at once and the link looks up while the device is
    // tried again, then goes down with the message a busy port gets.
    void lockNeverLetGo() {
        SKIP_WITHOUT_LOCK_FILES();
        fixture::Board board;
        QVERIFY(board.create());
        const std::string lockFile = lockLeftBehind(board);
        QVERIFY2(!lockFile.empty(), "the holder keeps no lock file");
        QProcess keeper;
        keeper.start("flock",
                     {"-o", QString::fromStdString(lockFile), "-c", "echo held; sleep 30"});
        QVERIFY(keeper.waitForReadyRead(10000));
        choosePort(board.port);
        fixture::Popups popups;
        fixture::pressLink();
        QCOMPARE(fixture::linkState(), 1);
        // Tried again for a while by the clock, however busy the machine.
        QTRY_COMPARE_WITH_TIMEOUT(fixture::linkState(), 0, 20000);
        checkLinkLook(false);
        QCOMPARE(popups.seen.size(), 1);
        QCOMPARE(popups.seen[0].first, QStringLiteral("无法连接"));
        QVERIFY2(popups.seen[0].second.contains(QStringLiteral("占用")),
                 qPrintable(popups.seen[0].second));
        QVERIFY2(!deviceHeld(board), qPrintable(holdersOf(board)));
        keeper.kill();
        keeper.waitForFinished();
        // Its program killed, the lock is one nobody would remove but a
        // program opening this device: it goes with the test.
        QFile::remove(QString::fromStdString(lockFile));
    }

    // A lock file whose program has ended does not keep the port closed:
    // connecting removes it and goes ahead, with no message.
    void staleLockFile_data() {
        QTest::addColumn<QString>("left");
        QTest::newRow("by a program killed while it held the port") << "killed";
        QTest::newRow("naming this program's own process id") << "own id";
        QTest::newRow("naming a process that started after it") << "reused id";
        QTest::newRow("empty, its writer killed while writing it") << "empty";
        // A program that has closed the port and is about to remove its lock,
        // while the system gives the device's name to a new device.
        QTest::newRow("let go of a moment later") << "letting go";
    }
    void staleLockFile() {
        QFETCH(QString, left);
        SKIP_WITHOUT_LOCK_FILES();
        fixture::Board board;
        QVERIFY(board.create());
        const std::string lockFile = lockLeftBehind(board);
        QVERIFY2(!lockFile.empty(), "the holder keeps no lock file");
        QFile lock(QString::fromStdString(lockFile));
        QVERIFY(lock.exists());
        QProcess later;
        if (left == "letting go") {
            later.start("flock",
                        {"-o", QString::fromStdString(lockFile), "-c", "echo held; sleep 0.02"});
            QVERIFY(later.waitForReadyRead(10000)); // it holds the lock now
        } else if (left != "killed") {
            QByteArray text;
            if (left == "own id") {
                text = QByteArray::number(QCoreApplication::applicationPid()) + '\n' +
                       QCoreApplication::applicationName().toUtf8() + '\n' +
                       QSysInfo::machineHostName().toUtf8() + "\n";
            } else if (left == "reused id") {
                later.start("sleep", {"60"});
                QVERIFY(later.waitForStarted());
                text = QByteArray::number(later.processId()) + "\nsleep\n" +
                       QSysInfo::machineHostName().toUtf8() + "\n";
            }
            QVERIFY(lock.open(QIODevice::WriteOnly | QIODevice::Truncate));
            lock.write(text);
            lock.close();
            // Written seconds before the process it names started: fresh
            // enough that no age makes it look stale.
            QVERIFY(lock.open(QIODevice::ReadWrite));
            QVERIFY(lock.setFileTime(QDateTime::currentDateTime().addSecs(-10),
                                     QFileDevice::FileModificationTime));
            lock.close();
        }
        choosePort(board.port);
        fixture::Popups popups;
        fixture::pressLink();
        fixture::checkLinkLook(true);
        // A lock being let go of is tried again a moment later, the press
        // having returned at once.
        QTRY_VERIFY(deviceHeld(board));
        QVERIFY(popups.seen.isEmpty());
        fixture::pressLink();
        if (later.state() != QProcess::NotRunning) {
            later.kill();
            later.waitForFinished();
        }
    }

    // The selector looks again when opened, and takes a typed path on Enter
    // without pressing any button.
    void selectorListsAndTakesPaths() {
        fixture::WorkDir work;
        const QByteArray device = work.file("ttyLATE").toLocal8Bit();
        const int late = ComPortNumberForDevice(device.constData(), "plugged in late");
        PortSelector* box = selector();
        QVERIFY(box->findText(device, Qt::MatchContains) < 0);
        const int before =
            box->currentIndex() >= 0 ? box->itemData(box->currentIndex()).toInt() : 0;
        box->showPopup();
        const int index = box->findText(device, Qt::MatchContains);
        QVERIFY(index >= 0);
        QCOMPARE(box->itemText(index), device + " (plugged in late)");
        QCOMPARE(box->itemData(index).toInt(), late);
        box->hidePopup();
        int value = -1;
        GetCtrlVal(panel, PANEL_COMPORT, &value);
        QCOMPARE(value, before);

        fixture::Board typed;
        QVERIFY(typed.create());
        const QString typedPath = QString::fromStdString(typed.pty.slavePath());
        fixture::Popups popups;
        box->setFocus();
        box->lineEdit()->selectAll();
        QTest::keyClicks(box->lineEdit(), typedPath);
        QTest::keyClick(box->lineEdit(), Qt::Key_Return);
        GetCtrlVal(panel, PANEL_COMPORT, &value);
        QCOMPARE(value, typed.port);
        QCOMPARE(fixture::linkState(), 0);
        QVERIFY(popups.seen.isEmpty());
        QVERIFY(box->lineEdit()->text().contains(typedPath));
        fixture::pressLink();
        checkLinkLook(true);
        QVERIFY(deviceHeld(typed));

        // Typed and left without Enter: the port the field shows is the one
        // the press opens.
        fixture::pressLink();
        fixture::Board other;
        QVERIFY(other.create());
        QApplication::setActiveWindow(rte::panelWidget(panel));
        box->setFocus();
        box->lineEdit()->selectAll();
        QTest::keyClicks(box->lineEdit(), QString::fromStdString(other.pty.slavePath()));
        fixture::pressLink();
        QCOMPARE(ComPort, other.port);
        QVERIFY(deviceHeld(other));

        // A path nobody has seen gets a number of its own.
        fixture::pressLink();
        box->setFocus();
        box->lineEdit()->selectAll();
        QTest::keyClicks(box->lineEdit(), "/dev/ttyKESTRAP9");
        QTest::keyClick(box->lineEdit(), Qt::Key_Enter);
        GetCtrlVal(panel, PANEL_COMPORT, &value);
        QCOMPARE(ComPortDevice(value), std::string("/dev/ttyKESTRAP9"));
        QCOMPARE(fixture::linkState(), 0);
        QVERIFY(popups.seen.isEmpty());
    }

    // A port typed as users of the system write it is the port as the
    // system names it: in the field, in the link and where it is kept.
    void typedAsUsersWriteIt_data() {
        QTest::addColumn<int>("spelling");
        QTest::newRow("as the system names it") << 0;
        QTest::newRow("in small letters") << 1;
        QTest::newRow("as a device path") << 2;
    }
    void typedAsUsersWriteIt() {
        QFETCH(int, spelling);
        fixture::Board board;
        QVERIFY(board.create());
        const QString name = QString::fromStdString(board.pty.slavePath());
        const QStringList spellings = fixture::portSpellings(name);
        if (spelling >= spellings.size())
            QSKIP("a path is written one way here");
        PortSelector* box = selector();
        box->setFocus();
        box->lineEdit()->selectAll();
        QTest::keyClicks(box->lineEdit(), spellings[spelling]);
        QTest::keyClick(box->lineEdit(), Qt::Key_Return);
        QCOMPARE(fixture::intVal(PANEL_COMPORT), board.port);
        QVERIFY2(box->lineEdit()->text().startsWith(name), qPrintable(box->lineEdit()->text()));
        QCOMPARE(ComPortDevice(board.port), name.toStdString());
        fixture::pressLink();
        checkLinkLook(true);
        QCOMPARE(ComPort, board.port);
        QCOMPARE(ComWrtByte(ComPort, '#'), 1);
        QCOMPARE(board.read(1), QByteArray("#"));
        KeepSettings();
        char kept[256] = "";
        QCOMPARE(GetUserSetting("link/port", kept, sizeof kept), 1);
        QCOMPARE(QString::fromLocal8Bit(kept), name);
    }

    // The machine's ports are looked for on a worker thread once the window
    // has been painted. The list is complete all the same when it is opened
    // before that look has come back, and the look fills it by itself.
    void selectorCompleteFromTheStart() {
        const auto listed = [](PortSelector* box) {
            QList<int> numbers;
            for (int i = 0; i < box->count(); ++i)
                numbers << box->itemData(i).toInt();
            return numbers;
        };
        const auto found = [] {
            QList<int> numbers;
            for (const ComPortInfo& info : ListComPorts())
                numbers << info.number;
            return numbers;
        };
        PortSelector* box = selector(); // not painted yet: nothing looked for
        box->showPopup();
        QCOMPARE(listed(box), found());
        box->hidePopup();

        fixture::stopPanel();
        fixture::startPanel();
        box = selector();
        fixture::WorkDir work;
        const QByteArray device = work.file("ttyNAMED").toLocal8Bit();
        const int named = ComPortNumberForDevice(device.constData());
        QVERIFY(!listed(box).contains(named));
        QTRY_VERIFY(listed(box).contains(named));
        QCOMPARE(listed(box), found());
    }
};

QTEST_MAIN(LinkTest)
#include "tst_link.moc"
