// The Win32 serial line on its own, against a far side that reads and
// writes the other end: bytes both ways, in order and unchanged, a flood
// drained, a hang-up reported once, and a port that is not there.

#include "farend.h"
#include "rte/serialline_win.h"

#include <QSignalSpy>
#include <QTest>
#include <thread>

using rte::win32::SerialLine;

class SerialLineTest : public QObject {
    Q_OBJECT

    static QByteArray bytes(const std::string& s) { return QByteArray(s.data(), qsizetype(s.size())); }

private slots:
    void bothWays() {
        FarEnd far;
        QVERIFY2(far.open(), far.errorText().c_str());
        SerialLine line;
        QCOMPARE(line.open(QString::fromStdString(far.slavePath()), {}), SerialLine::OPEN_OK);

        QByteArray all;
        for (int i = 0; i < 256; ++i)
            all.append(char(i));
        QVERIFY(line.write(all.constData(), all.size()));
        QCOMPARE(bytes(far.readExactly(256, 5000)), all);
        QTRY_COMPARE(line.bytesToWrite(), qint64(0));

        QSignalSpy arrived(&line, &SerialLine::readyRead);
        QVERIFY(far.write(std::string("#0090\r\n\x00\xff", 9)));
        QTRY_COMPARE_WITH_TIMEOUT(line.bytesAvailable(), qint64(9), 5000);
        QVERIFY(arrived.count() >= 1);
        char got[4] = {};
        QCOMPARE(line.read(got, 3), qint64(3));
        QCOMPARE(QByteArray(got, 3), QByteArray("#00"));
        QCOMPARE(line.readAll(), QByteArray("90\r\n\x00\xff", 6));
        QCOMPARE(line.bytesAvailable(), qint64(0));
    }

    // Bytes written one at a time, with no turn of the event loop between
    // them, all leave at once and in order, as the panel writes a frame.
    void byteByByte() {
        FarEnd far;
        QVERIFY2(far.open(), far.errorText().c_str());
        SerialLine line;
        QCOMPARE(line.open(QString::fromStdString(far.slavePath()), {}), SerialLine::OPEN_OK);
        const QByteArray frames("#0090#1090#2090#3090#4090#5090");
        for (char c : frames)
            QVERIFY(line.write(&c, 1));
        QCOMPARE(bytes(far.readExactly(std::size_t(frames.size()), 5000)), frames);
        QVERIFY2(line.isOpen(), qPrintable(line.errorString()));
    }

    // What the far side floods is all taken, and clearInput drops it.
    void floodDrained() {
        FarEnd far;
        QVERIFY2(far.open(), far.errorText().c_str());
        SerialLine line;
        QCOMPARE(line.open(QString::fromStdString(far.slavePath()), {115200, 0, 8, 1}),
                 SerialLine::OPEN_OK);
        // From a thread of its own, as a board would: the line is read by
        // this thread's event loop meanwhile.
        const std::string flood(64 * 1024, 'k');
        bool written = false;
        std::thread board([&] { written = far.write(flood); });
        QTRY_COMPARE_WITH_TIMEOUT(line.bytesAvailable(), qint64(flood.size()), 10000);
        board.join();
        QVERIFY(written);
        line.clearInput();
        QCOMPARE(line.bytesAvailable(), qint64(0));
        QVERIFY(far.write("ok"));
        QByteArray after;
        QTRY_COMPARE_WITH_TIMEOUT(after += line.readAll(), QByteArray("ok"), 5000);
    }

    void lossReportedOnce() {
        FarEnd far;
        QVERIFY2(far.open(), far.errorText().c_str());
        SerialLine line;
        QCOMPARE(line.open(QString::fromStdString(far.slavePath()), {}), SerialLine::OPEN_OK);
        QSignalSpy lost(&line, &SerialLine::lost);
        far.close();
        QTRY_COMPARE_WITH_TIMEOUT(lost.count(), 1, 10000);
        QVERIFY(!line.isOpen());
        // The far side takes its COM port with it, as a pulled adapter does.
        QCOMPARE(lost.at(0).at(0).toInt(), int(SerialLine::LOST_GONE));
        QVERIFY(!lost.at(0).at(1).toString().isEmpty());
        QVERIFY(!line.write("x", 1));
        QTest::qWait(200);
        QCOMPARE(lost.count(), 1);
    }

    void openFailures() {
        SerialLine line;
        QCOMPARE(line.open(QStringLiteral("COM251"), {}), SerialLine::OPEN_NO_DEVICE);
        QVERIFY(!line.errorString().isEmpty());
        QVERIFY(!line.isOpen());

        FarEnd far;
        QVERIFY2(far.open(), far.errorText().c_str());
        const QString port = QString::fromStdString(far.slavePath());
        QCOMPARE(line.open(QStringLiteral("\\\\.\\") + port, {}), SerialLine::OPEN_OK);
        SerialLine second;
        const SerialLine::OpenFailure again = second.open(port, {});
        if (again == SerialLine::OPEN_OK)
            QSKIP("this system lets a COM port be opened twice (Wine does), so a busy port "
                  "cannot be tried");
        QCOMPARE(again, SerialLine::OPEN_BUSY);
        line.close();
        QCOMPARE(second.open(port, {}), SerialLine::OPEN_OK);
    }

    void names() {
        QCOMPARE(SerialLine::displayName(QStringLiteral("\\\\.\\COM5")), QStringLiteral("COM5"));
        QCOMPARE(SerialLine::displayName(QStringLiteral("COM12")), QStringLiteral("COM12"));
    }
};

QTEST_MAIN(SerialLineTest)
#include "tst_serialline.moc"
