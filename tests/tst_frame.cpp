// The servo command frame: its five bytes for any channel and angle, and
// frames on a real port arriving back to back.

#include "fixture.h"
#include "control/commanded.h"
#include "link/frame.h"
#include "panel/state.h"
#include "rte/rs232.h"

#include <QTest>

class FrameTest : public QObject {
    Q_OBJECT

private slots:
    void encoding_data() {
        QTest::addColumn<int>("channel");
        QTest::addColumn<int>("angle");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("ch0 90") << 0 << 90 << QByteArray("\x23\x30\x30\x39\x30");
        QTest::newRow("ch3 5") << 3 << 5 << QByteArray("\x23\x33\x30\x30\x35");
        QTest::newRow("ch5 180") << 5 << 180 << QByteArray("\x23\x35\x31\x38\x30");
        QTest::newRow("0") << 1 << 0 << QByteArray("#1000");
        QTest::newRow("999") << 1 << 999 << QByteArray("#1999");
        QTest::newRow("1000") << 2 << 1000 << QByteArray("#2\x3A\x30\x30");
        QTest::newRow("1234") << 2 << 1234 << QByteArray("#2\x3C\x33\x34");
        QTest::newRow("-5") << 4 << -5 << QByteArray("#4\x30\x30\x2B");
        QTest::newRow("-45") << 4 << -45 << QByteArray("#4\x30\x2C\x2B");
        QTest::newRow("-123") << 4 << -123 << QByteArray("#4\x2F\x2E\x2D");
        // The extremes of an int: the hundreds byte is only the low 8 bits
        // of 48 + n / 100.
        QTest::newRow("INT_MAX") << 0 << 2147483647 << QByteArray("#0\x44\x34\x37");
        QTest::newRow("INT_MIN") << 0 << (-2147483647 - 1) << QByteArray("#0\x1C\x2C\x28");
    }
    void encoding() {
        QFETCH(int, channel);
        QFETCH(int, angle);
        QFETCH(QByteArray, bytes);
        BuildFrame(channel, angle);
        QByteArray built;
        for (int i = 0; i < 5; ++i)
            built.append(static_cast<char>(SendBuffer[i] & 0xFF));
        QCOMPARE(built, bytes);
    }

    // Frames arrive back to back, each handed over whole: one piece of five
    // bytes per frame, never a byte at a time.
    void framesArriveBackToBack() {
        fixture::Board board;
        QVERIFY(board.create());
        QCOMPARE(OpenComConfig(board.port, "", 9600, PARITY_NONE, 8, 1, 512, 512), 0);
        QList<QByteArray> pieces;
        SetComTrafficTap([&pieces](int, ComDirection d, const char* bytes, int count) {
            if (d == COM_SENT)
                pieces << QByteArray(bytes, count);
        });
        ComPort = board.port;
        BuildFrame(0, 90);
        SendFrame();
        BuildFrame(5, 180);
        SendFrame();
        SetComTrafficTap(nullptr);
        QCOMPARE(pieces, (QList<QByteArray>{"#0090", "#5180"}));
        QCOMPARE(board.read(10), QByteArray("#0090#5180"));
        QCOMPARE(board.readAll(100), QByteArray());
        CloseCom(board.port);
    }

    // A frame to a port that is not open goes nowhere, silently: nothing is
    // queued to come out later, and the frame stays built in SendBuffer.
    void frameToClosedPortIsHarmless() {
        int tapped = 0;
        SetComTrafficTap([&tapped](int, ComDirection, const char*, int) { ++tapped; });
        ComPort = 99;
        BuildFrame(1, 45);
        SendFrame();
        SetComTrafficTap(nullptr);
        QCOMPARE(tapped, 0);
        QByteArray built;
        for (int i = 0; i < 5; ++i)
            built.append(static_cast<char>(SendBuffer[i]));
        QCOMPARE(built, QByteArray("#1045"));

        fixture::Board board;
        QVERIFY(board.create());
        QCOMPARE(OpenComConfig(board.port, "", 9600, PARITY_NONE, 8, 1, 512, 512), 0);
        ComPort = board.port;
        BuildFrame(2, 30);
        SendFrame();
        QCOMPARE(board.read(5), QByteArray("#2030"));
        QCOMPARE(board.readAll(100), QByteArray());
        CloseCom(board.port);
    }
};

QTEST_MAIN(FrameTest)
#include "tst_frame.moc"
