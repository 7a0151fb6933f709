// The simulated servo board: how it reads the wire and moves its servos, and
// the board inside the panel's process: chosen at start, connected, driven
// and unplugged.

#include "app/shell.h"
#include "app/widgets/portselector.h"
#include "board/pty.h"
#include "board/servo.h"
#include "board/simboard.h"
#include "board/window.h"
#include "fixture.h"
#include "link/frame.h"
#include "panel/controls.h"
#include "panel/groups.h"
#include "panel/state.h"
#include "rte/placement.h"
#include "rte/rs232.h"
#include "rte/testing.h"
#include "rte/ui.h"
#include "wire/reader.h"

#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <cstdlib>
#include <memory>
#include <random>
#include <unistd.h>

namespace {

QString describe(const std::vector<wire::Event>& events) {
    QStringList out;
    for (const wire::Event& e : events) {
        switch (e.kind) {
        case wire::Event::Frame: out << QStringLiteral("F%1=%2").arg(e.channel).arg(e.angle); break;
        case wire::Event::Group: out << QStringLiteral("G%1=%2").arg(e.channel).arg(e.angle); break;
        case wire::Event::TextEnd: out << QStringLiteral("CR"); break;
        case wire::Event::Unknown: out << QStringLiteral("?%1").arg(e.count); break;
        }
    }
    return out.join(' ');
}

// In one write, as the panel sends a frame: the board's log shows what
// arrives together as one entry.
void send(const QByteArray& bytes) {
    QCOMPARE(ComWrt(ComPort, bytes.constData(), int(bytes.size())), int(bytes.size()));
}

// The bytes the board's log shows as they arrived, its entries' hex lines
// joined: the system may hand the bytes of one write over in pieces.
QString loggedBytes(const QString& log) {
    static const QRegularExpression hexLine(QStringLiteral("^    ([0-9A-F]{2}(?: [0-9A-F]{2})*)$"),
                                            QRegularExpression::MultilineOption |
                                                QRegularExpression::CaseInsensitiveOption);
    QStringList hex;
    for (auto m = hexLine.globalMatch(log); m.hasNext();)
        hex << m.next().captured(1);
    return hex.join(' ');
}

} // namespace

class BoardTest : public QObject {
    Q_OBJECT
    board::BoardWindow* window = nullptr;

private slots:
    void initTestCase() {
        QVERIFY(StartSimulatedBoard() > 0);
        window = board::SimulatedBoardWindow();
        QVERIFY(window);
        QCOMPARE(StartSimulatedBoard(), SimulatedBoardPort()); // one board, however often asked
    }
    void init() {
        fixture::startPanel();
        PlaceSimulatedBoardBy(panelHandle, kRunControls, 4);
        fixture::armUnexpectedPopups();
    }
    void cleanup() {
        const QStringList unexpected = fixture::endPanelTest();
        QVERIFY2(unexpected.isEmpty(), qPrintable(unexpected.join('\n')));
    }

    void reader_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("events");
        QTest::newRow("frame") << QByteArray("#0090") << "F0=90";
        QTest::newRow("frame, channel 5 at 180") << QByteArray("#5180") << "F5=180";
        QTest::newRow("frames back to back") << QByteArray("#3005#4123") << "F3=5 F4=123";
        QTest::newRow("generated instruction, played")
            << QByteArray("#0090#1090#2090#3090#4090#5090\r")
            << "F0=90 F1=90 F2=90 F3=90 F4=90 F5=90 CR";
        QTest::newRow("played text") << QByteArray("#0P90#5P120\r") << "G0=90 G5=120 CR";
        QTest::newRow("spaces, a channel the board lacks")
            << QByteArray("#1P90 #7P10 \r") << "G1=90 ?5 CR";
        QTest::newRow("a second P starts the angle again")
            << QByteArray("#2P1#2P2P3 \r") << "G2=1 G2=3 CR";
        QTest::newRow("two channel digits") << QByteArray("#03P45\r") << "G3=45 CR";
        QTest::newRow("frame for a channel the board lacks") << QByteArray("#7090") << "?5";
        QTest::newRow("garbage") << QByteArray("hello") << "?5";
        QTest::newRow("angle 1000 by arithmetic") << QByteArray("#0:00") << "?5";
        QTest::newRow("broken frame, then a good one") << QByteArray("#0#1090") << "?2 F1=90";
        QTest::newRow("lone carriage return") << QByteArray("\r") << "CR";
        QTest::newRow("group without angle") << QByteArray("#3P\r") << "?3 CR";
        QTest::newRow("group without channel") << QByteArray("#P90\r") << "?4 CR";
        QTest::newRow("longest angle") << QByteArray("#1P999999999\r") << "G1=999999999 CR";
        QTest::newRow("angle too long") << QByteArray("#1P9999999999\r") << "?13 CR";
        QTest::newRow("endless P") << QByteArray("#1") + QByteArray(40, 'P') + "5\r"
                                   << "?43 CR";
        QTest::newRow("high bytes and NUL") << QByteArray("\x80\xff\0", 3) + "#2045"
                                            << "?3 F2=45";
        QTest::newRow("line feed") << QByteArray("#0090\n") << "F0=90 ?1";
        QTest::newRow("frame not finished yet") << QByteArray("#00") << "";
        QTest::newRow("group not finished yet") << QByteArray("#0P9") << "";
        QTest::newRow("nothing") << QByteArray() << "";
    }
    // The same events whether the bytes come at once or one at a time.
    void reader() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, events);
        wire::Reader whole;
        std::vector<wire::Event> got;
        whole.feed(bytes.constData(), static_cast<std::size_t>(bytes.size()), got);
        QCOMPARE(describe(got), events);

        wire::Reader bytewise;
        std::vector<wire::Event> again;
        for (char c : bytes)
            bytewise.feed(&c, 1, again);
        QCOMPARE(describe(again), events);
    }

    void readerTotals() {
        wire::Reader r;
        std::vector<wire::Event> events;
        const QByteArray text("#0090#1090xx#0P45 #9P1\r#5180");
        r.feed(text.constData(), static_cast<std::size_t>(text.size()), events);
        QCOMPARE(r.frames(), 3L);
        QCOMPARE(r.groups(), 1L);
        QCOMPARE(r.texts(), 1L);
        QCOMPARE(r.unknownBytes(), 6L);
    }

    // Any bytes at all: nothing but moves of real channels, and every
    // skipped byte counted.
    void readerTakesAnything() {
        std::mt19937 random(20240611);
        std::uniform_int_distribution<int> byte(0, 255), pick(0, 7);
        const char likely[] = "#P0123\r ";
        wire::Reader r;
        std::vector<wire::Event> events;
        long skipped = 0;
        for (int round = 0; round < 200; ++round) {
            std::string chunk;
            for (int i = 0; i < 500; ++i)
                chunk += pick(random) < 6 ? likely[pick(random)] : static_cast<char>(byte(random));
            events.clear();
            r.feed(chunk.data(), chunk.size(), events);
            for (const wire::Event& e : events) {
                if (e.kind == wire::Event::Frame || e.kind == wire::Event::Group)
                    QVERIFY(e.channel >= 0 && e.channel < wire::CHANNEL_COUNT && e.angle >= 0);
                if (e.kind == wire::Event::Unknown)
                    skipped += e.count;
            }
        }
        QCOMPARE(r.unknownBytes(), skipped);
        QVERIFY(r.frames() + r.groups() > 0);
    }

    void servoMotion() {
        board::Servo s;
        QCOMPARE(s.angle(), 90.0);
        QVERIFY(!s.moving());
        s.setTarget(150);
        s.advance(0.075); // half of 0.15 s: half of 60 degrees
        QCOMPARE(s.angle(), 120.0);
        s.advance(1.0);
        QCOMPARE(s.angle(), 150.0); // stops at the target
        QVERIFY(!s.moving());
        s.setTarget(-40);
        QCOMPARE(s.target(), 0);
        s.advance(0.15);
        QCOMPARE(s.angle(), 90.0);
        s.advance(-1.0);
        QCOMPARE(s.angle(), 90.0);
        s.setTarget(1000);
        QCOMPARE(s.target(), 180);
        QCOMPARE(board::LineBytesPerSecond(9600), 960L);
    }

    void placeBeside_data() {
        QTest::addColumn<QRect>("room");
        QTest::addColumn<QRect>("panel");
        QTest::addColumn<QRect>("keepVisible");
        QTest::addColumn<QPoint>("at");
        const QRect wide(0, 0, 1920, 1080), narrow(0, 0, 1280, 900);
        const QRect runControls(810, 330, 235, 90); // where the form has them, panel at 0, 0
        QTest::newRow("room on the right")
            << wide << QRect(0, 0, 1066, 432) << runControls << QPoint(1074, 0);
        QTest::newRow("room on the left only")
            << wide << QRect(854, 0, 1066, 432) << runControls.translated(854, 0) << QPoint(376, 0);
        QTest::newRow("room below only")
            << QRect(0, 0, 1280, 1080) << QRect(0, 0, 1066, 432) << runControls << QPoint(0, 440);
        QTest::newRow("beside, kept on the screen")
            << wide << QRect(0, 700, 1066, 432) << runControls.translated(0, 700)
            << QPoint(1074, 480);
        QTest::newRow("no room, panel at the top left")
            << narrow << QRect(0, 0, 1066, 432) << runControls << QPoint(0, 300);
        QTest::newRow("no room, panel low in the middle")
            << narrow << QRect(107, 234, 1066, 460) << runControls.translated(107, 234)
            << QPoint(0, 0);
        QTest::newRow("no room, the controls on the left")
            << narrow << QRect(0, 0, 1066, 432) << QRect(20, 330, 235, 90) << QPoint(810, 300);
        QTest::newRow("no room, nothing to keep visible")
            << narrow << QRect(0, 0, 1066, 432) << QRect() << QPoint(810, 300);
        QTest::newRow("kept clear past the screen's edge")
            << QRect(0, 0, 640, 480) << QRect(0, 0, 630, 400) << QRect(400, 300, 200, 80)
            << QPoint(-78, 0);
    }
    // The board's window (470 by 600) beside the panel or over its far side.
    void placeBeside() {
        QFETCH(QRect, room);
        QFETCH(QRect, panel);
        QFETCH(QRect, keepVisible);
        QFETCH(QPoint, at);
        const QSize size(470, 600);
        const QPoint got = rte::placeBeside(room, panel, keepVisible, size);
        QCOMPARE(got, at);
        QVERIFY(!QRect(got, size).intersects(keepVisible));
    }

    // The traffic monitor (980 by 420, at least 299 by 121) opened after
    // the board's window, on a 1280 by 800 screen with the panel on the left
    // and the board's window beside it: where the screen has room it covers
    // neither; where it has none, only the board's least used part (below
    // its servos); where that is too small, as before.
    void placeNear_data() {
        QTest::addColumn<QRect>("room");
        QTest::addColumn<QRect>("board");
        QTest::addColumn<QRect>("leastUsed");
        QTest::addColumn<QRect>("at");
        QTest::newRow("room below both") << QRect(0, 0, 1280, 1200) << QRect(880, 102, 400, 622)
                                         << QRect(880, 470, 400, 254) << QRect(0, 727, 982, 441);
        QTest::newRow("no room: below the board's servos")
            << QRect(0, 0, 1280, 800) << QRect(880, 102, 400, 622) << QRect(880, 470, 400, 254)
            << QRect(880, 470, 400, 254);
        QTest::newRow("no room: a larger least used part holds it whole")
            << QRect(0, 0, 1280, 800) << QRect(880, 102, 400, 622) << QRect(290, 100, 990, 460)
            << QRect(290, 100, 982, 441);
        QTest::newRow("least used part too small: beside the panel, over the board")
            << QRect(0, 0, 1280, 800) << QRect(880, 102, 400, 622) << QRect(880, 620, 400, 104)
            << QRect(880, 102, 400, 441);
        QTest::newRow("the least used part over the run controls is not taken")
            << QRect(0, 0, 1280, 800) << QRect(880, 102, 400, 622) << QRect(0, 500, 400, 300)
            << QRect(880, 102, 400, 441);
    }
    void placeNear() {
        QFETCH(QRect, room);
        QFETCH(QRect, board);
        QFETCH(QRect, leastUsed);
        QFETCH(QRect, at);
        const QRect panel(0, 102, 872, 617), runControls(12, 600, 480, 60);
        const QRect got = rte::placeNear(room, panel, runControls, QSize(980, 420), QSize(299, 121),
                                         QMargins(1, 20, 1, 1), {board}, {leastUsed});
        QCOMPARE(got, at);
        QVERIFY(room.contains(got));
        QVERIFY(!got.intersects(runControls));
    }

    // On a 1280-pixel screen there is no room beside the panel for the
    // board's window as large as it would like: it opens beside the panel
    // all the same, narrower, its servos drawn smaller, on the screen, and
    // covers none of the panel.
    void opensBesideOnASmallScreen() {
        QWidget* panel = rte::panelWidget(panelHandle);
        const QRect room = panel->screen()->availableGeometry();
        QCOMPARE(room.width(), 1280);
        fixture::pressLink();
        QTRY_VERIFY(window->isVisible());
        const QRect board = window->frameGeometry();
        QVERIFY2(room.contains(board), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                      .arg(board.x())
                                                      .arg(board.y())
                                                      .arg(board.width())
                                                      .arg(board.height())));
        QVERIFY(!board.intersects(panel->frameGeometry()));
        QVERIFY(board.width() < 470);
        // As the next test expects to find it: not connected, not shown.
        fixture::pressLink();
        window->close();
    }

    // A new user's first run: the board is chosen, its window appears on
    // connect and shows what the panel sends.
    void connectAndDrive() {
        auto* selector = static_cast<PortSelector*>(fixture::widget(PANEL_COMPORT));
        int port = -1;
        GetCtrlVal(panelHandle, PANEL_COMPORT, &port);
        QCOMPARE(port, SimulatedBoardPort());
        const QString device = window->device().devicePath();
        QCOMPARE(selector->currentText(), QStringLiteral("模拟舵机板 (%1)").arg(device));
        QVERIFY(!window->isVisible());

        fixture::pressLink();
        QCOMPARE(fixture::linkState(), 1);
        QTRY_VERIFY(window->isVisible());
        QTRY_VERIFY2(window->statusText().contains("已连接"), qPrintable(window->statusText()));
        QVERIFY2(window->statusText().contains("波特率 9600，线路最多 960 字节/秒"),
                 qPrintable(window->statusText()));

        send("#2045");
        QTRY_COMPARE(window->servo(2).target(), 45);
        QTRY_COMPARE(window->servo(2).angle(), 45.0);
        QVERIFY2(window->logText().contains("\n    → 通道2→45°"), qPrintable(window->logText()));
        QCOMPARE(loggedBytes(window->logText()), QStringLiteral("23 32 30 34 35"));
        send("#0P30#1P150 \r");
        QTRY_COMPARE(window->servo(1).target(), 150);
        QCOMPARE(window->servo(0).target(), 30);

        fixture::pressLink();
        QTRY_VERIFY(window->statusText().contains("未连接"));
        QVERIFY(window->isVisible());
        SetCtrlVal(panelHandle, PANEL_PORTSET, 57600);
        fixture::pressLink();
        QTRY_VERIFY2(window->statusText().contains("波特率 57600"),
                     qPrintable(window->statusText()));
    }

    // While the servos turn, every frame that reaches the screen shows them
    // as a whole new drawing of them would: nothing that a horn, a mark or
    // an angle left stays behind, nothing that moved is missing. A turned
    // picture blends its edges a shade differently when drawn in pieces,
    // hence the tolerance; what is left behind differs by far more.
    void servoPicturesFollowTheirMotion() {
        fixture::pressLink();
        QTRY_VERIFY(window->isVisible());
        QWidget* servos = nullptr;
        for (QWidget* w : window->findChildren<QWidget*>())
            if (w->accessibleName() == QStringLiteral("舵机 0"))
                servos = w->parentWidget();
        QVERIFY(servos);
        const auto anyMoving = [this] {
            for (int c = 0; c < wire::CHANNEL_COUNT; ++c)
                if (window->servo(c).moving())
                    return true;
            return false;
        };
        // From one end to the other: the longest moves there are.
        send("#0000#1000#2000#3000#4000#5000");
        QTRY_VERIFY_WITH_TIMEOUT(!anyMoving() && window->servo(5).angle() == 0, 10000);
        send("#0180#1180#2180#3180#4180#5180");
        QTRY_VERIFY(anyMoving());
        bool whileMoving = false;
        const QDeadlineTimer deadline(10000);
        for (bool moving = true; moving && !deadline.hasExpired();) {
            QTest::qWait(5);
            // The frame due is drawn before the screen is read.
            QCoreApplication::sendPostedEvents(window, QEvent::UpdateRequest);
            moving = anyMoving();
            whileMoving = whileMoving || moving;
            const QRect at(servos->mapTo(window, QPoint()), servos->size());
            const QImage shown = window->screen()
                                     ->grabWindow(window->winId())
                                     .toImage()
                                     .copy(at)
                                     .convertToFormat(QImage::Format_RGB32);
            const QImage drawn = servos->grab().toImage().convertToFormat(QImage::Format_RGB32);
            QCOMPARE(shown.size(), drawn.size());
            int off = 0;
            for (int y = 0; y < shown.height(); ++y) {
                const auto* a = reinterpret_cast<const QRgb*>(shown.constScanLine(y));
                const auto* b = reinterpret_cast<const QRgb*>(drawn.constScanLine(y));
                for (int x = 0; x < shown.width(); ++x)
                    off += std::abs(qRed(a[x]) - qRed(b[x])) > 48 ||
                           std::abs(qGreen(a[x]) - qGreen(b[x])) > 48 ||
                           std::abs(qBlue(a[x]) - qBlue(b[x])) > 48;
            }
            QVERIFY2(off == 0, qPrintable(QStringLiteral("%1 pixels differ").arg(off)));
        }
        QVERIFY(whileMoving);
        QTRY_COMPARE(window->servo(0).angle(), 180.0);
    }

    // Closing the board's window pulls the board out: the panel is told
    // once, that the board's window was closed and 连接 brings it back, not
    // of a cable nor of the device the board had; it goes to its link-down
    // look, and the board can be connected again.
    void unplugWhileConnected() {
        fixture::pressLink();
        QTRY_VERIFY(window->isVisible());
        fixture::Popups popups;
        window->close();
        QTRY_COMPARE(fixture::linkState(), 0);
        QCOMPARE(popups.seen.size(), 1);
        QCOMPARE(popups.seen[0].first, QStringLiteral("连接中断"));
        QCOMPARE(popups.seen[0].second,
                 QStringLiteral("模拟舵机板已拔下（它的窗口关闭了），面板已断开连接。"
                                "按“连接”即可重新连接它。"));
        QVERIFY(!window->isVisible());
        QVERIFY(window->device().pluggedIn());

        int port = -1;
        GetCtrlVal(panelHandle, PANEL_COMPORT, &port);
        QCOMPARE(port, SimulatedBoardPort());
        auto* selector = static_cast<PortSelector*>(fixture::widget(PANEL_COMPORT));
        QCOMPARE(selector->currentText(),
                 QStringLiteral("模拟舵机板 (%1)").arg(window->device().devicePath()));
        fixture::pressLink();
        QCOMPARE(fixture::linkState(), 1);
        QTRY_VERIFY(window->isVisible());
        QCOMPARE(window->servo(4).angle(), 90.0); // a fresh board
        send("#4170");
        QTRY_COMPARE(window->servo(4).target(), 170);
        QCOMPARE(popups.seen.size(), 1);
    }

    // A program that let go of an earlier device of the same name may keep
    // its lock a while, which would keep the panel off the board: plugged
    // in again, the board passes by a name that a lock file names.
    void pluggedInUnderANameNoLockNames() {
        // The names the board's next device would take: the lowest free
        // one, and the one it lets go of as it is pulled out.
        PseudoTerminal probe;
        QVERIFY(probe.open());
        const QStringList names{window->device().devicePath(),
                                QString::fromStdString(probe.slavePath())};
        std::vector<std::unique_ptr<QFile>> locks;
        for (QString name : names) {
            if (ComDeviceLockedByOther(name.toLocal8Bit().constData()))
                continue; // a running program's lock, which stays
            // Ours, naming a program that runs (the one that started this
            // test), in place of none or of one whose program has ended.
            auto lock = std::make_unique<QFile>(QStringLiteral("/var/lock/LCK..") +
                                                name.mid(5).replace('/', '_'));
            if (!lock->open(QIODevice::WriteOnly | QIODevice::Truncate))
                QSKIP(qPrintable("no lock file can be written: " + lock->errorString()));
            lock->write(QByteArray::number(qint64(::getppid())) + "\nkeeper\n");
            lock->close();
            QVERIFY(ComDeviceLockedByOther(name.toLocal8Bit().constData()));
            locks.push_back(std::move(lock));
        }
        probe.close();
        fixture::Popups popups;
        window->close();
        const QString now = window->device().devicePath();
        for (const auto& lock : locks)
            lock->remove();
        QVERIFY2(!names.contains(now), qPrintable(now + " after " + names.join(", ")));
        fixture::pressLink();
        QCOMPARE(fixture::linkState(), 1);
        QTRY_VERIFY(window->isVisible());
        QVERIFY(popups.seen.isEmpty());
        fixture::pressLink();
        window->close();
    }
};

QTEST_MAIN(BoardTest)
#include "tst_board.moc"
