// Manual control: the real knobs pressed, dragged and keyed, their repeat
// timers ticked one at a time, and the frames read at the far side of a
// pseudo-terminal standing in for the board.

#include "app/panel/controls.h"
#include "app/shell.h"
#include "control/centre.h"
#include "control/knobs.h"
#include "fixture.h"
#include "app/panel/state.h"
#include "link/frame.h"
#include "rte/rs232.h"
#include "rte/testing.h"
#include "rte/ui.h"

#include <QApplication>
#include <QDial>
#include <QTest>
#include <QWheelEvent>
#include <cmath>
#include <memory>

namespace {

const Channel& channel(int c) { return kChannels[c]; }

using fixture::knob;

int angleOf(int c) { return fixture::intVal(channel(c).knob); }

bool repeating(int c) { return fixture::intAttr(channel(c).timer, ATTR_ENABLED) == 1; }

int tick(int c) { return rte::fireTimer(panelHandle, channel(c).timer); }

QByteArray frame(int c, int angle) {
    QByteArray f(5, '\0');
    f[0] = '#';
    f[1] = char('0' + c);
    f[2] = char(HundredsDigit(angle));
    f[3] = char(TensDigit(angle));
    f[4] = char(UnitsDigit(angle));
    return f;
}

void press(int c, int angle) {
    QTest::mousePress(knob(c), Qt::LeftButton, {}, fixture::knobPoint(knob(c), angle));
}
void dragTo(int c, int angle) { QTest::mouseMove(knob(c), fixture::knobPoint(knob(c), angle)); }
void release(int c, int angle) {
    QTest::mouseRelease(knob(c), Qt::LeftButton, {}, fixture::knobPoint(knob(c), angle));
}

} // namespace

class ControlTest : public QObject {
    Q_OBJECT
    std::unique_ptr<fixture::WorkDir> dir;
    std::unique_ptr<fixture::Board> board;

    // Nothing further on the line.
    void quiet() { QCOMPARE(board->readAll(), QByteArray()); }

    // Releases the left button on a knob and waits until the release has
    // reached its callback (which stops the timer).
    void releaseAndWait(int c, int angle) {
        release(c, angle);
        QTRY_VERIFY(!repeating(c));
    }

private slots:
    void init() {
        dir = std::make_unique<fixture::WorkDir>();
        fixture::startPanel();
        PreAngle = 0;
        board = std::make_unique<fixture::Board>();
        QVERIFY(board->create());
        QCOMPARE(OpenComConfig(board->port, "", 9600, PARITY_NONE, 8, 1, 512, 512), 0);
        ComPort = board->port;
        for (const Channel& ch : kChannels)
            SetCtrlAttribute(panelHandle, ch.knob, ATTR_DIMMED, 0);
        SetCtrlAttribute(panelHandle, PANEL_ALLM, ATTR_DIMMED, 0);
    }
    void cleanup() {
        CloseCom(board->port);
        board.reset();
        fixture::stopPanel();
        dir.reset();
    }

    void pressHeldStillSendsOnce() {
        press(2, 90);
        QCOMPARE(angleOf(2), 90);
        QVERIFY(repeating(2));
        QCOMPARE(tick(2), 1);
        QCOMPARE(board->read(5), QByteArray("#2090"));
        QCOMPARE(tick(2), 1);
        QCOMPARE(tick(2), 1);
        releaseAndWait(2, 90);
        quiet();
        QCOMPARE(tick(2), 0);
    }

    // One frame per tick at which the angle changed; the angle the drag ends
    // at goes out with the release even though no tick came after it.
    void slowTurnSendsChangesAndTheFinalAngle() {
        press(4, 90);
        QCOMPARE(tick(4), 1);
        QCOMPARE(board->read(5), frame(4, 90));
        for (int target : {100, 110}) {
            dragTo(4, target);
            const int now = angleOf(4);
            QVERIFY2(std::abs(now - target) <= 1, qPrintable(QString::number(now)));
            tick(4);
            QCOMPARE(board->read(5), frame(4, now));
            tick(4); // unchanged
        }
        dragTo(4, 125);
        releaseAndWait(4, 135);
        const int final = angleOf(4);
        QVERIFY2(std::abs(final - 135) <= 1, qPrintable(QString::number(final)));
        QCOMPARE(PreAngle, final);
        QCOMPARE(board->readAll(), frame(4, final));
        QCOMPARE(tick(4), 0);
    }

    // A click between two ticks still sends where it put the knob.
    void clickBetweenTicksSendsOnce() {
        press(0, 60);
        releaseAndWait(0, 60);
        QCOMPARE(board->readAll(), frame(0, angleOf(0)));
    }

    // One last angle for all channels: channel 1 is not sent while it shows
    // the angle last sent for channel 0.
    void sharedLastAngle() {
        press(0, 90);
        dragTo(0, 110);
        releaseAndWait(0, 120);
        const int sent = angleOf(0);
        QCOMPARE(board->readAll(), frame(0, sent));
        QCOMPARE(PreAngle, sent);

        QCOMPARE(knob(1)->size(), knob(0)->size()); // the same point means the same angle
        press(1, 120);
        QCOMPARE(angleOf(1), sent);
        tick(1);
        tick(1);
        quiet();
        dragTo(1, 130);
        tick(1);
        QCOMPARE(board->read(5), frame(1, angleOf(1)));
        releaseAndWait(1, 130);
        quiet();
    }

    // Two timers at once keep sending both channels while their angles differ.
    void twoRunningTimersResendEachOther() {
        QTest::keyClick(knob(0), Qt::Key_Return);
        press(1, 150);
        const int a1 = angleOf(1);
        for (int round = 0; round < 2; ++round) {
            tick(0);
            QCOMPARE(board->read(5), frame(0, 90));
            tick(1);
            QCOMPARE(board->read(5), frame(1, a1));
        }
        releaseAndWait(1, 150);
        QVERIFY(repeating(0));
    }

    void keysThatStartTheTimer_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("starts");
        QTest::newRow("Enter") << int(Qt::Key_Return) << 0 << true;
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << true;
        QTest::newRow("Shift+Enter") << int(Qt::Key_Return) << int(Qt::ShiftModifier) << false;
        QTest::newRow("Ctrl+Enter") << int(Qt::Key_Return) << int(Qt::ControlModifier) << false;
        QTest::newRow("Alt+Enter") << int(Qt::Key_Return) << int(Qt::AltModifier) << false;
        QTest::newRow("Space") << int(Qt::Key_Space) << 0 << false;
        QTest::newRow("Up") << int(Qt::Key_Up) << 0 << false;
        QTest::newRow("Page Up") << int(Qt::Key_PageUp) << 0 << false;
    }
    void keysThatStartTheTimer() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, starts);
        knob(3)->setFocus();
        QTest::keyClick(knob(3), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(repeating(3), starts);
        QCOMPARE(angleOf(3), 90); // no key turns a knob whose timer is not running
        QCOMPARE(tick(3), starts ? 1 : 0);
        if (starts)
            QCOMPARE(board->read(5), frame(3, 90));
        else
            quiet();
    }

    // After Enter the keys turn the knob and each change goes out at the
    // next tick; the wheel never turns it; a left click ends it all.
    void keyboardControlAfterEnter() {
        QWidget* k = knob(5);
        k->setFocus();
        QTest::keyClick(k, Qt::Key_Return);
        QTest::keyClick(k, Qt::Key_Up);
        QTest::keyClick(k, Qt::Key_Up);
        QCOMPARE(angleOf(5), 92);
        tick(5);
        QCOMPARE(board->read(5), frame(5, 92));
        QTest::keyClick(k, Qt::Key_PageUp);
        tick(5);
        QCOMPARE(board->read(5), frame(5, 102));

        QWheelEvent wheel(k->rect().center(), k->mapToGlobal(k->rect().center()), {}, {0, 120},
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(k, &wheel);
        QCOMPARE(angleOf(5), 102);

        press(5, 102);
        releaseAndWait(5, 102);
        const int left = angleOf(5);
        QCOMPARE(board->readAll(), left == 102 ? QByteArray() : frame(5, left));
        QTest::keyClick(k, Qt::Key_Up);
        QCOMPARE(angleOf(5), left);
        QCOMPARE(tick(5), 0);
    }

    void rightButtonChangesNothing() {
        const QPoint p = fixture::knobPoint(knob(2), 90);
        QTest::mousePress(knob(2), Qt::RightButton, {}, p);
        QTest::mouseRelease(knob(2), Qt::RightButton, {}, p);
        QTest::qWait(50); // the release event is delivered from the event loop
        QVERIFY(!repeating(2));

        QTest::keyClick(knob(2), Qt::Key_Return);
        QTest::mousePress(knob(2), Qt::RightButton, {}, p);
        QTest::mouseRelease(knob(2), Qt::RightButton, {}, p);
        QTest::qWait(50);
        QVERIFY(repeating(2));
        QCOMPARE(angleOf(2), 90);
        quiet();
    }

    // Events the callbacks leave alone: no frame, no timer switched.
    void otherEventsDoNothing_data() {
        QTest::addColumn<int>("c");
        QTest::addColumn<bool>("onTimer");
        QTest::addColumn<int>("event");
        QTest::newRow("release, timer stopped") << 2 << false << int(EVENT_LEFT_BUTTON_RELEASED);
        QTest::newRow("value changed") << 2 << false << int(EVENT_VAL_CHANGED);
        QTest::newRow("pointer moved") << 4 << false << int(EVENT_POINTER_MOVED);
        QTest::newRow("timer, not a tick") << 1 << true << int(EVENT_COMMIT);
    }
    void otherEventsDoNothing() {
        QFETCH(int, c);
        QFETCH(bool, onTimer);
        QFETCH(int, event);
        CtrlCallbackPtr tune[] = {Tune0CBK, Tune1CBK, Tune2CBK, Tune3CBK, Tune4CBK, Tune5CBK};
        CtrlCallbackPtr timer[] = {Timer0CBK, Timer1CBK, Timer2CBK,
                                   Timer3CBK, Timer4CBK, Timer5CBK};
        const Channel& ch = channel(c);
        if (onTimer)
            QCOMPARE(timer[c](panelHandle, ch.timer, event, nullptr, 0, 0), 0);
        else
            QCOMPARE(tune[c](panelHandle, ch.knob, event, nullptr, 0, 0), 0);
        for (int i = 0; i < CHANNEL_COUNT; ++i)
            QVERIFY(!repeating(i));
        quiet();
    }

    // Every press: the six centred frames, then the knobs at 90; the running
    // timer and the last angle sent are left as they were.
    void centreAll() {
        const int angles[CHANNEL_COUNT] = {0, 30, 60, 120, 150, 180};
        for (int c = 0; c < CHANNEL_COUNT; ++c)
            SetCtrlVal(panelHandle, channel(c).knob, angles[c]);
        QTest::keyClick(knob(3), Qt::Key_Return);
        tick(3);
        QCOMPARE(board->read(5), frame(3, 120));

        const QByteArray centred("#0090#1090#2090#3090#4090#5090");
        QWidget* button = fixture::widget(PANEL_ALLM);
        for (int press = 0; press < 2; ++press) {
            QTest::mouseClick(button, Qt::LeftButton);
            QCOMPARE(board->read(30), centred);
            quiet();
            for (int c = 0; c < CHANNEL_COUNT; ++c) {
                QCOMPARE(angleOf(c), 90);
                QCOMPARE(repeating(c), c == 3);
            }
            QCOMPARE(PreAngle, 120);
        }
        tick(3);
        QCOMPARE(board->read(5), frame(3, 90));
    }

    void centreAllWithThePortClosed() {
        SetCtrlVal(panelHandle, channel(0).knob, 10);
        CloseCom(board->port);
        QTest::mouseClick(fixture::widget(PANEL_ALLM), Qt::LeftButton);
        for (int c = 0; c < CHANNEL_COUNT; ++c)
            QCOMPARE(angleOf(c), 90);
        quiet();
    }
};

QTEST_MAIN(ControlTest)
#include "tst_control.moc"
