// The traffic monitor: what it shows of the bytes sent and drained, its
// rates, clearing and saving, and opening it from the panel.

#include "app/monitor/monitor.h"
#include "app/monitor/monitorwindow.h"
#include "app/shell.h"
#include "control/commanded.h"
#include "fixture.h"
#include "link/frame.h"
#include "link/link.h"
#include "panel/controls.h"
#include "panel/state.h"
#include "rte/rs232.h"
#include "rte/testing.h"
#include "rte/ui.h"

#include <QApplication>
#include <QFile>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <atomic>
#include <cerrno>
#include <thread>

namespace {
TrafficMonitor* findMonitor() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* m = qobject_cast<TrafficMonitor*>(w))
            return m;
    return nullptr;
}
} // namespace

class MonitorTest : public QObject {
    Q_OBJECT
    fixture::Board board;
    TrafficMonitor* monitor = nullptr;

private slots:
    void initTestCase() {
        fixture::startPanel();
        QCOMPARE(EnableTrafficMonitor(panelHandle), 0);
        monitor = findMonitor();
        QVERIFY(monitor);
        QVERIFY(!monitor->isVisible());
        QVERIFY(board.create());
        QCOMPARE(OpenComConfig(board.port, "", 9600, PARITY_NONE, 8, 1, 512, 512), 0);
        ComPort = board.port;
    }
    void init() { monitor->clear(); }
    void cleanupTestCase() {
        CloseCom(board.port);
        fixture::stopPanel();
    }

    void opensFromThePanelByShortcut() {
        // Enabled again, as a program that starts the panel and then the
        // monitor itself does: the keys still open it.
        QCOMPARE(EnableTrafficMonitor(panelHandle), 0);
        QCOMPARE(findMonitor(), monitor);
        QWidget* root = rte::panelWidget(panelHandle);
        QApplication::setActiveWindow(root);
        QVERIFY(QTest::qWaitForWindowActive(root));
        QTest::keyClick(root, Qt::Key_M, Qt::ControlModifier);
        QTRY_VERIFY(monitor->isVisible());
        int dimmed = -1;
        GetCtrlAttribute(panelHandle, PANEL_LINK, ATTR_DIMMED, &dimmed);
        QCOMPARE(dimmed, 0); // the panel is as it was
    }

    // What went out is shown even though nothing waited for the monitor:
    // the far side already has every byte.
    void showsSentBytes() {
        BuildFrame(2, 135);
        SendFrame();
        QCOMPARE(board.read(5), QByteArray("#2135"));
        const QString text = monitor->text();
        QVERIFY2(text.contains(QStringLiteral("发送")) && text.contains("#2135") &&
                     text.contains("23 32 31 33 35"),
                 qPrintable(text));
        QCOMPARE(text.count('\n'), 1); // the five bytes make one line
    }

    // Drained bytes are shown, the discarded ones as well as those read.
    void showsDrainedBytes() {
        board.pty.write("OK\r\n0123456789ABCDEF");
        QTRY_COMPARE(GetInQLen(board.port), 20);
        char buf[10];
        QCOMPARE(ComRd(board.port, buf, 9), 9);
        FlushInQ(board.port);
        const QString text = monitor->text();
        QVERIFY2(text.contains(QStringLiteral("接收")) && text.contains("OK\\r\\n01234") &&
                     text.contains("4F 4B 0D 0A") && text.contains("45 46"),
                 qPrintable(text));
    }

    void rateAgainstBaud() {
        for (int i = 0; i < 6; ++i) {
            BuildFrame(i, 90);
            SendFrame();
        }
        board.read(30);
        const QString rate = monitor->rateText();
        QVERIFY2(rate.contains(QStringLiteral("发送 30 B/s")) && rate.contains("9600") &&
                     rate.contains("960 B/s") && rate.contains("3%"),
                 qPrintable(rate));
    }

    // Opened on a connected port before any byte has moved, the monitor
    // says which device is open; with none open, it says so.
    void namesTheOpenPort() {
        const QString device = QString::fromStdString(board.pty.slavePath());
        QString rate = monitor->rateText();
        QVERIFY2(rate.contains(device + QStringLiteral(" 已打开")) && rate.contains("9600"),
                 qPrintable(rate));
        CloseCom(board.port);
        rate = monitor->rateText();
        QVERIFY2(rate.contains(QStringLiteral("端口未打开")) && !rate.contains(device),
                 qPrintable(rate));
        QCOMPARE(OpenComConfig(board.port, "", 9600, PARITY_NONE, 8, 1, 512, 512), 0);
    }

    void clearAndSave() {
        fixture::WorkDir work;
        BuildFrame(0, 7);
        SendFrame();
        board.read(5);
        QString error;
        QVERIFY(monitor->saveTo(work.file("traffic.txt"), &error));
        QFile saved(work.file("traffic.txt"));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(saved.readAll()), monitor->text());
        QVERIFY(!monitor->saveTo(work.file("no/such/folder/t.txt"), &error));
        QVERIFY(!error.isEmpty());
        monitor->clear();
        QCOMPARE(monitor->text(), QString());
    }

    void lineFormat() {
        const QDateTime when(QDate(2026, 12, 22), QTime(13, 45, 1, 234));
        const QString line =
            TrafficMonitor::formatLine(when, 3, COM_SENT, QByteArray("#0\x80\r", 4));
        QVERIFY2(line.startsWith("13:45:01.234") && line.contains(QStringLiteral("端口  3")) &&
                     line.contains(QStringLiteral("#0·\\r")) && line.endsWith("23 30 80 0D"),
                 qPrintable(line));
    }

    // Left hidden for a long time, the monitor keeps the newest lines, in
    // order, and the counts of the last second, not everything since start.
    void hiddenMonitorStaysBounded() {
        monitor->hide();
        monitor->clear();
        const auto line = [](int i) { return QByteArray::number(i).rightJustified(64, '0'); };
        for (int i = 0; i < 6000; ++i)
            monitor->record(7, i % 2 ? COM_SENT : COM_RECEIVED, line(i).constData(), 64);
        const QStringList kept = monitor->text().split('\n', Qt::SkipEmptyParts);
        QCOMPARE(kept.size(), 5000);
        for (int k : {0, 1, 2500, 4999})
            QVERIFY2(kept[k].contains(QString::fromLatin1(line(1000 + k))), qPrintable(kept[k]));
        QTRY_VERIFY_WITH_TIMEOUT(
            (monitor->record(7, COM_SENT, "y", 1), monitor->rateCounts() < 1000), 10000);
        QCOMPARE(monitor->text().count('\n'), 5000);
    }

    // A burst of more lines than the view holds: the view shows the newest
    // ones and the note of what it passed over, all of it in sight, rather
    // than lines that would scroll by unread.
    void burstShowsOneViewful() {
        monitor->show();
        QVERIFY(QTest::qWaitForWindowExposed(monitor));
        auto* view = monitor->findChild<QPlainTextEdit*>();
        const QByteArray line(64, 'x');
        for (int i = 0; i < 2000; ++i)
            monitor->record(7, COM_SENT, line.constData(), static_cast<int>(line.size()));
        QTRY_VERIFY(view->toPlainText().contains(QStringLiteral("略过")));
        QTest::qWait(50);
        const QTextBlock note = view->document()->find(QStringLiteral("略过")).block();
        QVERIFY(note.isValid());
        QVERIFY(view->cursorForPosition(QPoint(1, 1)).blockNumber() <= note.blockNumber());
        QCOMPARE(monitor->text().count('\n'), 2000); // all of it kept for saving
        monitor->hide();
    }

    // A board that floods the line at 1 MB/s while the monitor is open: the
    // monitor records every byte, shows only what can be read (saying what it
    // passed over), and a press put in the event queue meanwhile, as the
    // window system puts one, takes effect.
    void floodWithTheMonitorOpen() {
        monitor->show();
        QVERIFY(QTest::qWaitForWindowExposed(monitor));
        QCOMPARE(InstallComCallback(board.port, LWRS_RXCHAR, 0, 0, comcallback, nullptr), 0);
        QWidget* generate = fixture::widget(PANEL_CREAT);
        SetCtrlAttribute(panelHandle, PANEL_CREAT, ATTR_DIMMED, 0);
        ResetTextBox(panelHandle, PANEL_CODEBOX, "");

        constexpr int kChunk = 1000; // one every millisecond
        constexpr long kTotal = 1500 * kChunk;
        std::atomic<long> written{0};
        std::thread flood([this, &written] {
            const std::string chunk(kChunk, 'F');
            auto next = std::chrono::steady_clock::now();
            while (written < kTotal) {
                std::this_thread::sleep_until(next += std::chrono::milliseconds(1));
                if (!board.pty.write(chunk))
                    return;
                written += kChunk;
            }
        });
        QTRY_VERIFY(written > kTotal / 3);
        const QPointF at(generate->width() / 2.0, generate->height() / 2.0);
        const QPointF global = generate->mapToGlobal(at);
        QCoreApplication::postEvent(generate, new QMouseEvent(QEvent::MouseButtonPress, at, global,
                                                              Qt::LeftButton, Qt::LeftButton, {}));
        QCoreApplication::postEvent(generate, new QMouseEvent(QEvent::MouseButtonRelease, at,
                                                              global, Qt::LeftButton, {}, {}));
        QTRY_COMPARE(static_cast<QPlainTextEdit*>(fixture::widget(PANEL_CODEBOX))->toPlainText(),
                     QStringLiteral("#0090#1090#2090#3090#4090#5090"));
        const bool duringTheFlood = written < kTotal; // not held back until it was over
        QTRY_COMPARE_WITH_TIMEOUT(written.load(), kTotal, 20000);
        flood.join();
        QVERIFY(duringTheFlood);

        QTRY_COMPARE_WITH_TIMEOUT(monitor->recordedBytes(COM_RECEIVED), qint64(kTotal), 10000);
        QTRY_VERIFY(monitor->skippedLines() > 0);
        auto* view = monitor->findChild<QPlainTextEdit*>();
        QVERIFY(view->toPlainText().contains(QStringLiteral("略过")));
        // The newest line is shown as recorded.
        const QString recorded = monitor->text().trimmed();
        QTRY_VERIFY(view->toPlainText().endsWith(recorded.mid(recorded.lastIndexOf('\n') + 1)));
        InstallComCallback(board.port, 0, 0, 0, nullptr, nullptr);
        monitor->hide();
    }
};

QTEST_MAIN(MonitorTest)
#include "tst_monitor.moc"
