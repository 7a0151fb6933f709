// Manual control: the real knobs pressed, dragged and keyed, their repeat
// timers ticked one at a time, and the frames read at the far side of a
// pseudo-terminal standing in for the board.

#include "app/shell.h"
#include "control/centre.h"
#include "control/knobs.h"
#include "fixture.h"
#include "link/frame.h"
#include "panel/controls.h"
#include "panel/state.h"
#include "rte/rs232.h"
#include "rte/testing.h"
#include "rte/ui.h"
#include "app/widgets/widgets.h"

#include <QAccessible>
#include <QApplication>
#include <QDial>
#include <QElapsedTimer>
#include <QImage>
#include <QTest>
#include <QWheelEvent>
#include <algorithm>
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
        QCOMPARE(PreAngle[4], final);
        QCOMPARE(board->readAll(), frame(4, final));
        QCOMPARE(tick(4), 0);
    }

    // A click anywhere on a knob, held still over ticks or not, never moves
    // it: at most its present angle goes out, once, and only when it is not
    // already the angle last sent on that channel.
    void clickMovesNothing_data() {
        QTest::addColumn<QString>("where");
        QTest::addColumn<int>("angle"); // the knob's angle before the click
        QTest::addColumn<int>("lastSent");
        QTest::addColumn<int>("ticks"); // while the button is held
        QTest::newRow("needle") << "needle" << 90 << 0 << 0;
        QTest::newRow("needle, held over ticks") << "needle" << 90 << 0 << 3;
        QTest::newRow("needle, angle already sent") << "needle" << 90 << 90 << 2;
        QTest::newRow("rim, far from the needle") << "rim" << 120 << 0 << 2;
        QTest::newRow("centre") << "centre" << 45 << 0 << 1;
        QTest::newRow("below the centre") << "bottom" << 90 << 0 << 0;
        QTest::newRow("scale's end at 0") << "scale 0" << 150 << 150 << 1;
        QTest::newRow("scale's end at 180") << "scale 180" << 30 << 0 << 0;
        QTest::newRow("number") << "number" << 143 << 0 << 2;
        QTest::newRow("number, angle already sent") << "number" << 143 << 143 << 0;
    }
    void clickMovesNothing() {
        QFETCH(QString, where);
        QFETCH(int, angle);
        QFETCH(int, lastSent);
        QFETCH(int, ticks);
        const int c = 3;
        Knob* k = knob(c);
        SetCtrlVal(panelHandle, channel(c).knob, angle);
        PreAngle[c] = lastSent;
        const QPoint centre = k->pivot().toPoint();
        const int r = int(k->radius());
        QPoint at;
        if (where == "needle")
            at = fixture::knobPoint(k, angle);
        else if (where == "rim")
            at = fixture::knobPoint(k, angle > 90 ? 20 : 160, 1.0);
        else if (where == "centre")
            at = centre;
        else if (where == "bottom")
            at = centre + QPoint(0, r / 5);
        else if (where == "scale 0")
            at = fixture::knobPoint(k, 0, 0.95);
        else if (where == "scale 180")
            at = fixture::knobPoint(k, 180, 0.95);
        else
            at = QPoint(centre.x() + r + 22, k->height() / 2); // on the number's digits
        QVERIFY(k->rect().contains(at));

        QTest::mousePress(k, Qt::LeftButton, {}, at);
        QCOMPARE(angleOf(c), angle);
        for (int t = 0; t < ticks; ++t)
            QCOMPARE(tick(c), 1);
        QTest::mouseRelease(k, Qt::LeftButton, {}, at);
        QTRY_VERIFY(!repeating(c));
        QCOMPARE(angleOf(c), angle);
        QCOMPARE(board->readAll(), angle == lastSent ? QByteArray() : frame(c, angle));
        QCOMPARE(PreAngle[c], angle);
    }

    // Dragging turns the knob by the angle the pointer turns about the
    // scale's centre, from wherever the button went down; at an end it
    // stops, and turning back moves it at once.
    void dragTurnsByThePointersTurn_data() {
        QTest::addColumn<int>("from");        // the pointer's direction at the press, as an angle
        QTest::addColumn<double>("reach");    // its distance from the centre, in scale radii
        QTest::addColumn<QList<int>>("path"); // directions it turns through
        QTest::addColumn<int>("angle");       // the knob's angle at the end
        QTest::newRow("from the needle") << 90 << 0.8 << QList<int>{100, 120} << 120;
        QTest::newRow("from the rim, far off the needle") << 20 << 1.0 << QList<int>{40, 50} << 120;
        QTest::newRow("near the centre, anticlockwise") << 150 << 0.4 << QList<int>{130, 110} << 50;
        QTest::newRow("outside the scale") << 100 << 1.2 << QList<int>{70} << 60;
        QTest::newRow("past the end and back")
            << 90 << 0.8 << QList<int>{120, 160, 200, 240, 200} << 140;
    }
    void dragTurnsByThePointersTurn() {
        QFETCH(int, from);
        QFETCH(double, reach);
        QFETCH(QList<int>, path);
        QFETCH(int, angle);
        const int c = 1;
        Knob* k = knob(c);
        QTest::mousePress(k, Qt::LeftButton, {}, fixture::knobPoint(k, from, reach));
        QCOMPARE(angleOf(c), 90);
        int last = from;
        for (int to : path) {
            // In steps of ten degrees at most, as a hand moves.
            for (int d = last; d != to;) {
                d += std::clamp(to - d, -10, 10);
                QTest::mouseMove(k, fixture::knobPoint(k, d, reach));
            }
            last = to;
        }
        const int now = angleOf(c);
        QVERIFY2(std::abs(now - angle) <= 1, qPrintable(QString::number(now)));
        releaseAndWait(c, last);
        QCOMPARE(board->readAll(), frame(c, angleOf(c)));
    }

    // Each channel keeps its own last angle: a knob is sent when it leaves
    // the angle last sent on its own channel, whatever was sent on others.
    void lastAngleIsPerChannel() {
        SetCtrlVal(panelHandle, channel(0).knob, 120);
        press(0, 120);
        releaseAndWait(0, 120);
        QCOMPARE(board->read(5), frame(0, 120));

        // Channel 1 at the angle just sent for channel 0 is still sent.
        SetCtrlVal(panelHandle, channel(1).knob, 120);
        press(1, 120);
        tick(1);
        QCOMPARE(board->read(5), frame(1, 120));
        tick(1);
        releaseAndWait(1, 120);
        // And channel 0, pressed again where it was sent, sends nothing.
        press(0, 120);
        tick(0);
        releaseAndWait(0, 120);
        quiet();
        QCOMPARE(PreAngle[0], 120);
        QCOMPARE(PreAngle[1], 120);
        QCOMPARE(PreAngle[2], 0);
    }

    // Two knobs under keyboard control at once, their timers ticking: each
    // change goes out once, and the ticks after it send nothing.
    void twoKeyboardKnobsGoQuiet() {
        for (int c : {0, 1}) {
            knob(c)->setFocus();
            QTest::keyClick(knob(c), Qt::Key_Return);
            QTest::keyClick(knob(c), c == 0 ? Qt::Key_Right : Qt::Key_Left);
            QVERIFY(repeating(c));
        }
        // Read without blocking, so that the event loop runs the timers.
        QByteArray got;
        QTRY_VERIFY((got += board->readAll(0)).size() >= 10);
        QVERIFY2(got == frame(0, 91) + frame(1, 89) || got == frame(1, 89) + frame(0, 91),
                 got.constData());
        // Hands off: twenty ticks of each, which must send nothing.
        for (int t = 0; t < 20; ++t)
            QVERIFY(tick(0) == 1 && tick(1) == 1);
        quiet();
        QTest::keyClick(knob(1), Qt::Key_Left);
        got.clear();
        QTRY_VERIFY((got += board->readAll(0)).size() >= 5);
        QCOMPARE(got, frame(1, 88));
        for (int t = 0; t < 4; ++t)
            QVERIFY(tick(0) == 1 && tick(1) == 1);
        quiet();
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

    // Keyboard control ends on a plain Esc on the knob and on a left-button
    // release anywhere on the panel: the knob's last change goes out, its
    // timer stops, its ring goes, and keys no longer turn it.
    void whatEndsKeyboardControl_data() {
        QTest::addColumn<QString>("what");
        QTest::addColumn<bool>("ends");
        QTest::newRow("Esc") << "Esc" << true;
        QTest::newRow("Shift+Esc") << "Shift+Esc" << false;
        QTest::newRow("release on another knob") << "other knob" << true;
        QTest::newRow("release on a button") << "button" << true;
        QTest::newRow("release on the panel's background") << "background" << true;
        QTest::newRow("right button on the knob") << "right button" << false;
        QTest::newRow("Esc on another knob") << "Esc elsewhere" << false;
    }
    void whatEndsKeyboardControl() {
        QFETCH(QString, what);
        QFETCH(bool, ends);
        const int c = 4;
        Knob* k = knob(c);
        k->setFocus();
        QTest::keyClick(k, Qt::Key_Return);
        QVERIFY(k->keyTurning());
        QTest::keyClick(k, Qt::Key_PageUp);
        QCOMPARE(angleOf(c), 100);

        if (what == "Esc") {
            QTest::keyClick(k, Qt::Key_Escape);
        } else if (what == "Shift+Esc") {
            QTest::keyClick(k, Qt::Key_Escape, Qt::ShiftModifier);
        } else if (what == "other knob") {
            PreAngle[0] = 90; // so that the click on knob 0 sends nothing of its own
            QTest::mouseClick(knob(0), Qt::LeftButton, {}, fixture::knobPoint(knob(0), 90));
        } else if (what == "button") {
            QTest::mouseClick(fixture::widget(PANEL_ALLM), Qt::LeftButton);
            QCOMPARE(board->read(30), QByteArray("#0090#1090#2090#3090#4090#5090"));
        } else if (what == "background") {
            QWidget* root = rte::panelWidget(panelHandle);
            QTest::mouseClick(root, Qt::LeftButton, {}, QPoint(2, root->height() - 2));
        } else if (what == "right button") {
            QTest::mouseClick(k, Qt::RightButton, {}, fixture::knobPoint(k, 100));
        } else {
            knob(5)->setFocus();
            QTest::keyClick(knob(5), Qt::Key_Escape);
            k->setFocus();
        }
        fixture::runQueuedEvents(); // the release reaches the callbacks from the event loop
        QCOMPARE(repeating(c), !ends);
        QCOMPARE(k->keyTurning(), !ends);
        const int sentAngle = what == "button" ? 90 : 100;
        if (what == "button")
            quiet(); // centring sent channel 4 at 90: nothing more for it
        else if (ends)
            QCOMPARE(board->readAll(), frame(c, 100)); // the last tick
        else
            quiet();
        QTest::keyClick(k, Qt::Key_Up);
        QCOMPARE(angleOf(c), ends ? sentAngle : sentAngle + 1);
        QCOMPARE(tick(c), ends ? 0 : 1);
        if (!ends)
            QCOMPARE(board->read(5), frame(c, sentAngle + 1));
    }

    // Esc during a drag lets the knob go where it stands: the pointer no
    // longer turns it, and what it shows has been sent.
    void escEndsADrag() {
        Knob* k = knob(2);
        press(2, 90);
        dragTo(2, 110);
        const int held = angleOf(2);
        QTest::keyClick(k, Qt::Key_Escape);
        QVERIFY(!repeating(2));
        QCOMPARE(board->readAll(), frame(2, held));
        dragTo(2, 150);
        QCOMPARE(angleOf(2), held);
        release(2, 150);
        fixture::runQueuedEvents();
        QCOMPARE(angleOf(2), held);
        quiet();
    }

    // Set through accessibility, a knob takes a value only as a key would:
    // under keyboard control, sent at the next tick and then quiet.
    void accessibleValue() {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(knob(2));
        QVERIFY(a && a->valueInterface());
        a->valueInterface()->setCurrentValue(130);
        QCOMPARE(angleOf(2), 90); // refused
        QCOMPARE(tick(2), 0);
        quiet();

        knob(2)->setFocus();
        QTest::keyClick(knob(2), Qt::Key_Return);
        a->valueInterface()->setCurrentValue(130);
        QCOMPARE(angleOf(2), 130);
        QCOMPARE(a->text(QAccessible::Value), QStringLiteral("130°"));
        tick(2);
        QCOMPARE(board->read(5), frame(2, 130));
        tick(2);
        quiet();
        SetCtrlAttribute(panelHandle, channel(2).knob, ATTR_DIMMED, 1);
        a->valueInterface()->setCurrentValue(20);
        QCOMPARE(angleOf(2), 130); // a dimmed knob takes nothing
    }

    // The needle points as the servo horn does: 0 to the left, 90 up, 180 to
    // the right; a coloured ring shows keyboard control.
    void drawing_data() {
        QTest::addColumn<int>("angle");
        QTest::newRow("0") << 0;
        QTest::newRow("30") << 30;
        QTest::newRow("90") << 90;
        QTest::newRow("135") << 135;
        QTest::newRow("180") << 180;
    }
    void drawing() {
        QFETCH(int, angle);
        Knob* k = knob(0);
        SetCtrlVal(panelHandle, channel(0).knob, angle);
        const auto reddish = [](const QColor& c) { return c.red() > 150 && c.green() < 90; };
        const auto orange = [](const QColor& c) {
            return c.red() > 200 && c.green() > 90 && c.green() < 150 && c.blue() < 60;
        };
        QImage image = k->grab().toImage();
        QVERIFY(reddish(image.pixelColor(fixture::knobPoint(k, angle, 0.6))));
        for (int other : {0, 45, 90, 135, 180})
            if (std::abs(other - angle) >= 30)
                QVERIFY2(!reddish(image.pixelColor(fixture::knobPoint(k, other, 0.6))),
                         qPrintable(QString::number(other)));
        // The ring sits just around the needle's cap.
        const QPoint ring = (k->pivot() + QPointF(0, k->radius() * 0.2 + 3)).toPoint();
        QVERIFY(!orange(image.pixelColor(ring)));
        k->setFocus();
        QTest::keyClick(k, Qt::Key_Return);
        image = k->grab().toImage();
        QVERIFY(orange(image.pixelColor(ring)));
        QTest::keyClick(k, Qt::Key_Escape);
        QVERIFY(!orange(k->grab().toImage().pixelColor(ring)));
    }

    // A knob set far more often than the screen shows a picture (a fast
    // paced move) is drawn at most once a frame, always with its last value
    // at the end, and nothing behind it is drawn again.
    void repaintsAtTheScreensRate() {
        Knob* k = knob(0);
        QVERIFY(QTest::qWaitForWindowExposed(k->window()));
        QTest::qWait(100);
        struct Watch : QObject {
            QWidget* knob;
            int paints = 0, behind = 0, lastPainted = -1;
            bool eventFilter(QObject* o, QEvent* e) override {
                if (e->type() != QEvent::Paint)
                    return false;
                if (o == knob) {
                    ++paints;
                    lastPainted = static_cast<QDial*>(knob)->value();
                    return false;
                }
                // Something else drawn where the knob stands.
                auto* w = static_cast<QWidget*>(o);
                const QRect at(knob->mapTo(w, QPoint()), knob->size());
                if (static_cast<QPaintEvent*>(e)->region().intersects(at))
                    ++behind;
                return false;
            }
        } watch;
        watch.knob = k;
        k->installEventFilter(&watch);
        k->parentWidget()->installEventFilter(&watch);
        k->window()->installEventFilter(&watch);
        const double rate = k->screen()->refreshRate() >= 1 ? k->screen()->refreshRate() : 60;
        QElapsedTimer clock;
        clock.start();
        int sets = 0;
        for (int angle = 1; clock.elapsed() < 300; angle = angle % 180 + 1, ++sets) {
            SetCtrlVal(panelHandle, channel(0).knob, angle);
            QTest::qWait(1);
        }
        SetCtrlVal(panelHandle, channel(0).knob, 33);
        const double frames = clock.elapsed() * rate / 1000.0;
        QTRY_COMPARE(watch.lastPainted, 33);
        QVERIFY2(watch.paints <= frames + 3,
                 qPrintable(QStringLiteral("%1 paints for %2 values in %3 frames")
                                .arg(watch.paints)
                                .arg(sets)
                                .arg(frames)));
        QCOMPARE(watch.behind, 0);
    }

    // A turning knob is drawn again only where it changed (the needle, the
    // angle, the second mark): what the screen shows after a paced move's
    // values, marks that come and go, and a last value is exactly the knob
    // drawn whole.
    void partsDrawnAddUpToTheWholeKnob() {
        Knob* k = knob(1);
        QVERIFY(QTest::qWaitForWindowExposed(k->window()));
        const auto shown = [k] {
            const QPoint at = k->mapTo(k->window(), QPoint());
            return k->screen()
                ->grabWindow(k->window()->winId(), at.x(), at.y(), k->width(), k->height())
                .toImage()
                .convertToFormat(QImage::Format_RGB32);
        };
        const auto whole = [k] { return k->grab().toImage().convertToFormat(QImage::Format_RGB32); };
        struct Step {
            int value, mark;
        };
        const Step steps[] = {{0, NO_SENT_VALUE}, {4, 4},   {8, 30},   {90, 30}, {91, 30},
                              {150, 45},          {150, 150}, {179, NO_SENT_VALUE}, {180, 170},
                              {37, NO_SENT_VALUE}};
        for (const Step& st : steps) {
            SetCtrlVal(panelHandle, channel(1).knob, st.value);
            SetCtrlAttribute(panelHandle, channel(1).knob, ATTR_SENT_VALUE, st.mark);
            QTest::qWait(5);
        }
        QTest::qWait(100); // the last change drawn
        QCOMPARE(shown(), whole());
    }

    void rightButtonChangesNothing() {
        const QPoint p = fixture::knobPoint(knob(2), 90);
        QTest::mousePress(knob(2), Qt::RightButton, {}, p);
        QTest::mouseRelease(knob(2), Qt::RightButton, {}, p);
        fixture::runQueuedEvents(); // the release event is delivered from the event loop
        QVERIFY(!repeating(2));

        QTest::keyClick(knob(2), Qt::Key_Return);
        QTest::mousePress(knob(2), Qt::RightButton, {}, p);
        QTest::mouseRelease(knob(2), Qt::RightButton, {}, p);
        fixture::runQueuedEvents();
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
    // timer is left running, and as every channel was just sent 90 it sends
    // nothing more until its knob moves.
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
            // By the keyboard: a click would end knob 3's keyboard control.
            QTest::keyClick(button, Qt::Key_Space);
            QCOMPARE(board->read(30), centred);
            quiet();
            for (int c = 0; c < CHANNEL_COUNT; ++c) {
                QCOMPARE(angleOf(c), 90);
                QCOMPARE(repeating(c), c == 3);
                QCOMPARE(PreAngle[c], 90);
            }
        }
        tick(3);
        quiet();
        // The knob sends only once the centring has gone from the line.
        QTRY_COMPARE(GetOutQLen(ComPort), 0);
        QTest::keyClick(knob(3), Qt::Key_Left);
        tick(3);
        QCOMPARE(board->read(5), frame(3, 89));
    }

    // A line that carries less than the panel offers, a 1200-baud one here
    // with the ticks and presses coming far faster than it sends. A held knob
    // lets at most three frames wait and sends no angle twice; its last frame,
    // when it is let go, is the knob's final angle. Centring pressed again
    // and again while the line is busy goes once more, not once a press.
    void busyLine_data() {
        QTest::addColumn<QString>("sender");
        QTest::newRow("a knob turned by its ticks") << "knob";
        QTest::newRow("centring pressed five times") << "centre";
    }
    void busyLine() {
        QFETCH(QString, sender);
        QCOMPARE(OpenComConfig(board->port, "", 1200, PARITY_NONE, 8, 1, 512, 512), 0);
        const QByteArray centred("#0090#1090#2090#3090#4090#5090");
        if (sender == "centre") {
            for (int i = 0; i < 5; ++i)
                QTest::mouseClick(fixture::widget(PANEL_ALLM), Qt::LeftButton);
            QVERIFY(GetOutQLen(ComPort) <= 2 * 30);
            QByteArray got;
            QTRY_COMPARE_WITH_TIMEOUT((got += board->readAll(0)).size(), 90, 5000);
            QCOMPARE(got, centred + centred + centred);
            QTRY_COMPARE(GetOutQLen(ComPort), 0);
            quiet();
            for (int c = 0; c < CHANNEL_COUNT; ++c)
                QCOMPARE(angleOf(c), 90);
            return;
        }
        press(2, 30);
        QVERIFY(repeating(2));
        for (int angle = 31; angle <= 60; ++angle) {
            SetCtrlVal(panelHandle, channel(2).knob, angle);
            tick(2);
            QVERIFY(GetOutQLen(ComPort) <= 15 + 5);
        }
        releaseAndWait(2, 120);
        const int last = angleOf(2);
        QByteArray frames;
        QTRY_VERIFY_WITH_TIMEOUT((frames += board->readAll(0), GetOutQLen(ComPort) == 0), 5000);
        frames += board->readAll();
        QVERIFY2(frames.size() % 5 == 0 && frames.size() <= 5 * 5, frames.constData());
        QList<int> angles;
        for (int k = 0; k < frames.size(); k += 5) {
            QCOMPARE(frames.mid(k, 2), QByteArray("#2"));
            angles << frames.mid(k + 2, 3).toInt();
        }
        QCOMPARE(angles.last(), last);
        QCOMPARE(PreAngle[2], last);
        for (int k = 1; k < angles.size(); ++k)
            QVERIFY(angles[k] > angles[k - 1]);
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
