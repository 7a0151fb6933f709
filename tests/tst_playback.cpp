// Playing recorded steps: one step read from its file and executed, the
// automatic run with GO/STOP and the single step.

#include "app/shell.h"
#include "control/knobs.h"
#include "fixture.h"
#include "link/frame.h"
#include "panel/controls.h"
#include "panel/groups.h"
#include "panel/state.h"
#include "playback/player.h"
#include "playback/run.h"
#include "playback/view.h"
#include "rte/rs232.h"
#include "rte/testing.h"
#include "rte/ui.h"
#include "steps/generate.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QTest>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>
#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

namespace {

using fixture::intVal;
using fixture::knobAngles;
using fixture::labelOf;

const QList<int> kCentred{90, 90, 90, 90, 90, 90};
const QByteArray kMotion = "#0090#1090#2090#3090#4090#5090";

using fixture::stepPath;
using fixture::writeStep;

int highlightedItem() {
    int index = -2;
    GetCtrlIndex(panelHandle, PANEL_STEPLIST, &index);
    return index;
}

// Puts the single check mark and the highlight on item, or removes the
// mark when item is -1.
void selectStep(int item, int highlighted) {
    if (item >= 0)
        CheckListItem(panelHandle, PANEL_STEPLIST, item, 1);
    else
        CheckListItem(panelHandle, PANEL_STEPLIST, 0, 0);
    SetCtrlIndex(panelHandle, PANEL_STEPLIST, highlighted);
}

// The text box line by line, as bytes.
QList<QByteArray> boxLines() {
    QList<QByteArray> lines;
    int n = 0;
    GetNumTextBoxLines(panelHandle, PANEL_CODEBOX, &n);
    for (int i = 0; i < n; ++i) {
        char line[200] = {};
        GetTextBoxLine(panelHandle, PANEL_CODEBOX, i, line, sizeof line);
        lines << QByteArray(line);
    }
    return lines;
}

int dimmed(int control) { return fixture::intAttr(control, ATTR_DIMMED); }

// A tick fired while the step before is still on the line would wait for
// it: the line is let empty first, as the run's period would.
void lineFree() { QTRY_COMPARE(GetOutQLen(ComPort), 0); }

int timerEnabled() { return fixture::intAttr(PANEL_RUNTIMER, ATTR_ENABLED); }

double timerInterval() {
    double s = -1;
    GetCtrlAttribute(panelHandle, PANEL_RUNTIMER, ATTR_INTERVAL, &s);
    return s;
}

// The link-up look, as connecting leaves it: knobs and buttons usable.
void undimLinkGroup() {
    for (int c : kLinkKnobs)
        SetCtrlAttribute(panelHandle, c, ATTR_DIMMED, 0);
    for (int c : kLinkOthers)
        SetCtrlAttribute(panelHandle, c, ATTR_DIMMED, 0);
}

// Records the order in which watched controls are dimmed or undimmed.
class EnabledOrder : public QObject {
public:
    QList<int> order;
    void watch(const int* controls, int count) {
        for (int i = 0; i < count; ++i) {
            QWidget* w = fixture::widget(controls[i]);
            w->setProperty("watchedId", controls[i]);
            w->installEventFilter(this);
        }
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::EnabledChange)
            order << o->property("watchedId").toInt();
        return false;
    }
};

QList<int> runGroup() { return QList<int>(std::begin(kRunGroup), std::end(kRunGroup)); }

// The panel's view of playback, noting what had reached the board when the
// player marked the next step, the work that follows sending a step.
class MarkWatch : public PlaybackView {
public:
    MarkWatch(PlaybackView* panel, fixture::Board* board) : panel_(panel), board_(board) {}
    QByteArray atMark = "unmarked";
    int expected = 0; // bytes the step sends

    int currentStep() override { return panel_->currentStep(); }
    void showText(const char* text) override { panel_->showText(text); }
    void markStep(int item) override {
        atMark = board_->read(expected);
        panel_->markStep(item);
    }
    void stepExecuted(const ExecutedStep& done) override { panel_->stepExecuted(done); }
    void clearNotices() override { panel_->clearNotices(); }
    void notice(const Text& text) override { panel_->notice(text); }
    void message(const Text& title, const Text& text) override { panel_->message(title, text); }

private:
    PlaybackView* panel_;
    fixture::Board* board_;
};

} // namespace

class PlaybackTest : public QObject {
    Q_OBJECT
    std::unique_ptr<fixture::WorkDir> dir;
    std::unique_ptr<fixture::Board> board;

    void press(int control) { QTest::mouseClick(fixture::widget(control), Qt::LeftButton); }
    // What went out on the port: every byte until the line is quiet.
    QByteArray sent() { return board->readAll(); }

private slots:
    void init() {
        dir = std::make_unique<fixture::WorkDir>();
        fixture::startPanel();
        board = std::make_unique<fixture::Board>();
        QVERIFY(board->create());
        QCOMPARE(OpenComConfig(board->port, "", 9600, PARITY_NONE, 8, 1, 512, 512), 0);
        ComPort = board->port;
    }
    void cleanup() {
        CloseCom(board->port);
        ComPort = 0;
        board.reset();
        fixture::stopPanel();
        dir.reset();
    }

    // One step read from its file and executed: what is shown, what the knobs
    // do, the exact bytes on the port and where the check mark goes.
    void stepFiles_data() {
        QTest::addColumn<QString>("as"); // what stands at the step's path
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QList<QByteArray>>("shown");
        QTest::addColumn<QList<int>>("knobs");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("fault"); // what StepByStep says of the read

        const QByteArray cut90 = QByteArray(84, 'x') + "#1P45 ";
        const QByteArray binary("#3P77\xA0\x85\xFF\x01\x7Fz\t~", 12);
        QTest::newRow("missing") << "nothing" << QByteArray() << QList<QByteArray>{} << kCentred
                                 << QByteArray() << 0;
        QTest::newRow("a folder") << "folder" << QByteArray() << QList<QByteArray>{} << kCentred
                                  << QByteArray() << int(RTE_ERR_NOT_REGULAR_FILE);
        QTest::newRow("empty") << "file" << QByteArray() << QList<QByteArray>{} << kCentred
                               << QByteArray() << 0;
        QTest::newRow("generated motion instruction")
            << "file" << kMotion << QList<QByteArray>{kMotion} << kCentred << kMotion + "\r" << 0;
        // The carriage return after the text ends its last group, for the
        // board and so for the knobs.
        QTest::newRow("frames, no line end")
            << "file" << QByteArray("#0P30 #5P150 #2P10") << QList<QByteArray>{"#0P30 #5P150 #2P10"}
            << QList<int>{30, 90, 10, 90, 90, 150} << QByteArray("#0P30 #5P150 #2P10\r") << 0;
        QTest::newRow("generated pose") << "file" << QByteArray("#0120#1045#2135#3060#4090#5010")
                                        << QList<QByteArray>{"#0120#1045#2135#3060#4090#5010"}
                                        << QList<int>{120, 45, 135, 60, 90, 10}
                                        << QByteArray("#0120#1045#2135#3060#4090#5010\r") << 0;
        QTest::newRow("CR LF, later lines unread")
            << "file" << QByteArray("#1P40 \r\n#2P50 \r\n") << QList<QByteArray>{"#1P40 "}
            << QList<int>{90, 40, 90, 90, 90, 90} << QByteArray("#1P40 \r") << 0;
        QTest::newRow("CR LF, empty first line")
            << "file" << QByteArray("\r\n#1P40 \r\n") << QList<QByteArray>{} << kCentred
            << QByteArray() << 0;
        QTest::newRow("CR LF after 89 bytes") << "file" << QByteArray(89, 'x') + "\r\n"
                                              << QList<QByteArray>{QByteArray(89, 'x')} << kCentred
                                              << QByteArray(89, 'x') + "\r" << 0;
        QTest::newRow("LF") << "file" << QByteArray("#1P40 \n#2P50 ") << QList<QByteArray>{"#1P40 "}
                            << QList<int>{90, 40, 90, 90, 90, 90} << QByteArray("#1P40 \r") << 0;
        QTest::newRow("lone CR ends the played line")
            << "file" << QByteArray("#0P20 \r#1P30 ") << QList<QByteArray>{"#0P20 ", "#1P30 "}
            << QList<int>{20, 90, 90, 90, 90, 90} << QByteArray("#0P20 \r") << 0;
        QTest::newRow("longer than 90 bytes")
            << "file" << cut90 + "#2P10 \n"
            << QList<QByteArray>{cut90} << QList<int>{90, 45, 90, 90, 90, 90} << cut90 + "\r" << 0;
        QTest::newRow("90 bytes cut inside a frame")
            << "file" << QByteArray(85, 'x') + "#1P45 "
            << QList<QByteArray>{QByteArray(85, 'x') + "#1P45"} << QList<int>{90, 45, 90, 90, 90, 90}
            << QByteArray(85, 'x') + "#1P45\r" << 0;
        QTest::newRow("binary") << "file" << binary << QList<QByteArray>{binary}
                                << QList<int>{90, 90, 90, 77, 90, 90} << binary + "\r" << 0;
        QTest::newRow("zero byte ends the text")
            << "file" << QByteArray("#0P60\0#1P70 ", 12) << QList<QByteArray>{"#0P60"}
            << QList<int>{60, 90, 90, 90, 90, 90} << QByteArray("#0P60\r") << 0;
        QTest::newRow("zero byte first, then a return")
            << "file" << QByteArray("\0R05", 4) << QList<QByteArray>{} << kCentred << QByteArray()
            << 0;
        QTest::newRow("a return past the line's end")
            << "file" << QByteArray("\nR05") << QList<QByteArray>{} << kCentred << QByteArray()
            << 0;
        // A board takes no angle of ten digits: channel 3 is not moved.
        QTest::newRow("angles beyond the knobs")
            << "file" << QByteArray("#4P999 #3P4294967206 ")
            << QList<QByteArray>{"#4P999 #3P4294967206 "} << QList<int>{90, 90, 90, 90, 180, 90}
            << QByteArray("#4P999 #3P4294967206 \r") << 0;
        QTest::newRow("channels beyond 5, a repeated channel")
            << "file" << QByteArray("#6P10 #2P5 #10P20 #2P6 ")
            << QList<QByteArray>{"#6P10 #2P5 #10P20 #2P6 "} << QList<int>{90, 90, 6, 90, 90, 90}
            << QByteArray("#6P10 #2P5 #10P20 #2P6 \r") << 0;
    }
    void stepFiles() {
        QFETCH(QString, as);
        QFETCH(QByteArray, content);
        QFETCH(QList<QByteArray>, shown);
        QFETCH(QList<int>, knobs);
        QFETCH(QByteArray, bytes);
        QFETCH(int, fault);
        QDir().mkpath("CODE");
        if (as == "file")
            writeStep(6, content);
        else if (as == "folder")
            QDir().mkpath(stepPath(6));
        // Left by an earlier generate or step: none of it may be played again.
        std::strcpy(DictBuffer, "#0P99 #1P98 #2P97 #3P96 #4P95 #5P94 ");
        ResetTextBox(panelHandle, PANEL_CODEBOX, DictBuffer);
        selectStep(6, 11);

        QCOMPARE(StepByStep().status, fault);

        QCOMPARE(boxLines(), shown);
        QCOMPARE(knobAngles(), knobs);
        QCOMPARE(sent(), bytes);
        QVERIFY(QByteArray(DictBuffer).startsWith(bytes)); // the text, then the carriage return
        QCOMPARE(fixture::checkedItems(), QList<int>{7});
        QCOMPARE(highlightedItem(), 7);
        QCOMPARE(QFileInfo::exists(stepPath(6)), as != "nothing"); // reading never creates it
    }

    // A step file read before is read again as it stands now, however soon
    // after that reading it changed: rewritten in place with as many bytes,
    // replaced by another file or by a FIFO, removed.
    void stepFileChangedSinceItWasRead() {
        const QByteArray before = "#0P10 #1P20 ", after = "#0P30 #1P40 ";
        struct Change {
            int step;
            std::function<void()> make;
            QByteArray bytes;
            int fault;
        };
        const std::vector<Change> changes = {
            {1,
             [] {
                 QFile f(stepPath(1));
                 QVERIFY(f.open(QIODevice::ReadWrite)); // in place, not emptied
                 QCOMPARE(f.write("#0P30 #1P40 "), qint64(12));
             },
             after + "\r", 0},
            {2,
             [] {
                 QFile f(QStringLiteral("CODE/new"));
                 QVERIFY(f.open(QIODevice::WriteOnly));
                 QCOMPARE(f.write("#0P30 #1P40 "), qint64(12));
                 f.close();
#ifdef Q_OS_WIN
                 // Windows renames onto no existing file.
                 QVERIFY(QFile::remove(stepPath(2)));
#endif
                 QCOMPARE(std::rename("CODE/new", stepPath(2).toLocal8Bit().constData()), 0);
             },
             after + "\r", 0},
#ifndef Q_OS_WIN
            {3,
             [] {
                 QVERIFY(QFile::remove(stepPath(3)));
                 QCOMPARE(::mkfifo(stepPath(3).toLocal8Bit().constData(), 0600), 0);
             },
             QByteArray(), int(RTE_ERR_NOT_REGULAR_FILE)},
#endif
            {4, [] { QVERIFY(QFile::remove(stepPath(4))); }, QByteArray(), 0},
        };
        QDir().mkpath("CODE");
        for (const Change& c : changes)
            writeStep(c.step, before);
        // Long enough for the files' times to tell any later change.
        QTest::qWait(2200);
        for (const Change& c : changes) {
            selectStep(c.step, c.step);
            QCOMPARE(StepByStep().status, 0);
            QCOMPARE(sent(), before + "\r");
            c.make();
            selectStep(c.step, c.step);
            QCOMPARE(StepByStep().status, c.fault);
            QCOMPARE(sent(), c.bytes);
        }
    }

    void returns_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("item"); // -1: the list stays as it was
        QTest::newRow("to the first step") << QByteArray("#R01") << 0;
        QTest::newRow("to the last step") << QByteArray("#R20") << 19;
        QTest::newRow("to step 5") << QByteArray("#R05") << 4;
        QTest::newRow("any first byte") << QByteArray("xR05") << 4;
        QTest::newRow("frames after it are not played") << QByteArray("#R03 #0P10 ") << 2;
        QTest::newRow("step 0") << QByteArray("#R00") << -1;
        QTest::newRow("step 21") << QByteArray("#R21") << -1;
        QTest::newRow("written for 100") << QByteArray("#R:0") << -1;
        QTest::newRow("written for -1") << QByteArray("#R0/") << -1;
        QTest::newRow("no digits") << QByteArray("#R") << -1;
        QTest::newRow("one digit") << QByteArray("#R1") << -1;
        QTest::newRow("byte above 0x7F") << QByteArray("#R\xB1\x31") << -1;
    }
    void returns() {
        QFETCH(QByteArray, text);
        QFETCH(int, item);
        writeStep(8, text);
        selectStep(8, 13);

        StepByStep();

        QCOMPARE(boxLines(), QList<QByteArray>{text});
        QCOMPARE(sent(), QByteArray());
        QCOMPARE(knobAngles(), kCentred);
        QCOMPARE(fixture::checkedItems(), QList<int>{item < 0 ? 8 : item});
        QCOMPARE(highlightedItem(), item < 0 ? 13 : item);
        QCOMPARE(QByteArray(DictBuffer), text); // no carriage return added
    }

    void wrapping_data() {
        QTest::addColumn<int>("checked"); // -1: no item checked
        QTest::addColumn<int>("step");    // the file that is played
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("next");
        QTest::newRow("the one before the last") << 18 << 18 << QByteArray("#0P1 ") << 19;
        QTest::newRow("last item wraps") << 19 << 19 << QByteArray("#0P1 ") << 0;
        QTest::newRow("last item, empty") << 19 << 19 << QByteArray() << 0;
        QTest::newRow("none checked plays step 20") << -1 << 20 << QByteArray("#0P1 ") << 0;
        QTest::newRow("none checked, step 20 returns") << -1 << 20 << QByteArray("#R04") << 3;
    }
    void wrapping() {
        QFETCH(int, checked);
        QFETCH(int, step);
        QFETCH(QByteArray, text);
        QFETCH(int, next);
        writeStep(step, text);
        writeStep(0, "#0P77 "); // must not be the one played
        selectStep(checked, 5);
        QCOMPARE(fixture::checkedItems().size(), checked < 0 ? 0 : 1);

        StepByStep();

        QCOMPARE(boxLines().value(0), text);
        QCOMPARE(sent(), text.isEmpty() || text.startsWith("#R") ? QByteArray() : text + "\r");
        QCOMPARE(fixture::checkedItems(), QList<int>{next});
        QCOMPARE(highlightedItem(), next);
    }

    // Nothing left in the buffer from an earlier return makes an empty step
    // a return too.
    void emptyStepAfterAReturnMovesOn() {
        writeStep(0, "#R04");
        writeStep(3, "");
        selectStep(0, 0);
        StepByStep();
        QCOMPARE(fixture::checkedItems(), QList<int>{3});
        StepByStep();
        QCOMPARE(fixture::checkedItems(), QList<int>{4});
        QCOMPARE(boxLines(), QList<QByteArray>{});
        QCOMPARE(sent(), QByteArray());
    }

    // Four poses and a return to the first, stepped through by the run timer.
    void aProgramLoops() {
        const QByteArray poses[] = {"#0P10 ", "#0P20 #1P5 ", "#0P30 ", "#0P40 "};
        for (int s = 0; s < 4; ++s)
            writeStep(s, poses[s]);
        writeStep(4, "#R01");
        undimLinkGroup();
        press(PANEL_GO);
        QList<int> angles;
        QByteArray expected;
        for (int tick = 0; tick < 7; ++tick) {
            lineFree();
            QCOMPARE(rte::fireTimer(panelHandle, PANEL_RUNTIMER), 1);
            angles << knobAngles()[0];
            const int s = tick % 5;
            if (s < 4)
                expected += poses[s] + "\r";
        }
        QCOMPARE(angles, (QList<int>{10, 20, 30, 40, 40, 10, 20}));
        QCOMPARE(knobAngles()[1], 5);
        QCOMPARE(fixture::checkedItems(), QList<int>{2});
        QCOMPARE(board->read(expected.size()), expected);
        QCOMPARE(sent(), QByteArray());
    }

    // A run's period too short for the line is told once on the notice
    // line: a step needs ten bits a byte at the port's baud rate, and one
    // that fits the period exactly is no news.
    void periodTooShortForTheLine_data() {
        QTest::addColumn<int>("textBytes"); // and a carriage return
        QTest::addColumn<QString>("notice");
        QTest::newRow("exactly a period") << 47 << QString();
        QTest::newRow("two bytes more")
            << 49 << QStringLiteral("周期 0.05 秒对 9600 波特太短：这一步 50 个字节要 0.052 秒才能发完。");
    }
    void periodTooShortForTheLine() {
        QFETCH(int, textBytes);
        QFETCH(QString, notice);
        writeStep(0, QByteArray(textBytes, 'x'));
        undimLinkGroup();
        SetCtrlVal(panelHandle, PANEL_PERIOD, 0.05);
        press(PANEL_GO);
        QCOMPARE(rte::fireTimer(panelHandle, PANEL_RUNTIMER), 1);
        const QString shown = static_cast<QLabel*>(fixture::widget(PANEL_NOTICE))->text();
        press(PANEL_GO);
        if (notice.isEmpty())
            QCOMPARE(shown, QString());
        else
            QVERIFY2(shown.startsWith(notice), qPrintable(shown));
        QCOMPARE(board->read(textBytes + 1), QByteArray(textBytes, 'x') + "\r");
    }

    // GO and STOP, control by control; STOP before the first tick runs no step.
    void goAndStopLooks() {
        writeStep(0, "#0P10 ");
        undimLinkGroup();
        SetCtrlVal(panelHandle, PANEL_PERIOD, 0.5);
        EnabledOrder order;
        order.watch(kRunGroup, 13);
        const int others[] = {PANEL_GO, PANEL_STEPLIST, PANEL_CODEBOX, PANEL_RETSTEP, PANEL_QUIT};

        press(PANEL_GO);
        QCOMPARE(intVal(PANEL_GOLED), 1);
        QCOMPARE(timerEnabled(), 1);
        QCOMPARE(timerInterval(), 0.5);
        QCOMPARE(labelOf(PANEL_GO), QByteArray("S__TOP"));
        QCOMPARE(order.order, runGroup());
        for (int c : kRunGroup)
            QVERIFY2(dimmed(c) == 1, qPrintable(QString::number(c)));
        for (int c : others)
            QVERIFY2(dimmed(c) == 0, qPrintable(QString::number(c)));
        press(PANEL_STEP); // dimmed: no step
        QCOMPARE(fixture::checkedItems(), QList<int>{0});

        order.order.clear();
        QWidget* root = rte::panelWidget(panelHandle);
        QApplication::setActiveWindow(root);
        QVERIFY(QTest::qWaitForWindowActive(root));
        QTest::keyClick(root, Qt::Key_T, Qt::AltModifier); // STOP by its shortcut
        QTRY_COMPARE(intVal(PANEL_GOLED), 0);
        QCOMPARE(timerEnabled(), 0);
        QCOMPARE(labelOf(PANEL_GO), QByteArray("__GO"));
        QCOMPARE(order.order, runGroup());
        for (int c : kRunGroup)
            QCOMPARE(dimmed(c), 0);
        for (int c : others)
            QCOMPARE(dimmed(c), 0);
        QCOMPARE(rte::fireTimer(panelHandle, PANEL_RUNTIMER), 0);
        QCOMPARE(fixture::checkedItems(), QList<int>{0});
        QCOMPARE(boxLines(), QList<QByteArray>{});
        QCOMPARE(sent(), QByteArray());
    }

    void periodReadAtEveryGo() {
        undimLinkGroup();
        SetCtrlVal(panelHandle, PANEL_PERIOD, 0.5);
        press(PANEL_GO);
        QCOMPARE(timerInterval(), 0.5);
        press(PANEL_GO);
        SetCtrlVal(panelHandle, PANEL_PERIOD, 2.25);
        QCOMPARE(timerInterval(), 0.5); // not read until GO
        press(PANEL_GO);
        QCOMPARE(timerInterval(), 2.25);
        QCOMPARE(timerEnabled(), 1);
    }

    // 单步 pressed faster than a slow line carries the steps: a step that
    // could not go out whole is not played at all. The check mark stays, the
    // notice line says why, and once the line has caught up the same press
    // plays the step.
    void singleStepOnABusyLine() {
        QCOMPARE(OpenComConfig(board->port, "", 1200, PARITY_NONE, 8, 1, 512, 512), 0);
        const QByteArray text = "#0P10 " + QByteArray(84, 'x');
        for (int s = 0; s < 4; ++s)
            writeStep(s, text);
        undimLinkGroup();
        selectStep(0, 0);
        auto* notice = static_cast<QLabel*>(fixture::widget(PANEL_NOTICE));
        for (int press = 1; press <= 3; ++press) {
            QTest::mouseClick(fixture::widget(PANEL_STEP), Qt::LeftButton);
            QCOMPARE(fixture::checkedItems(), QList<int>{press});
        }
        QVERIFY(GetOutQLen(ComPort) >
                256); // three steps of 91 bytes, sent far faster than 120 a second
        QTest::mouseClick(fixture::widget(PANEL_STEP), Qt::LeftButton);
        QCOMPARE(fixture::checkedItems(), QList<int>{3});
        QVERIFY2(notice->text().contains(QStringLiteral("这一步没有执行")),
                 qPrintable(notice->text()));

        QTRY_VERIFY_WITH_TIMEOUT(GetOutQLen(ComPort) <= 256, 5000);
        QTest::mouseClick(fixture::widget(PANEL_STEP), Qt::LeftButton);
        QCOMPARE(fixture::checkedItems(), QList<int>{4});
        QCOMPARE(notice->text(), QString());
        QByteArray got;
        const QByteArray four = (text + '\r').repeated(4);
        QTRY_COMPARE_WITH_TIMEOUT((got += board->readAll(0)).size(), four.size(), 10000);
        QCOMPARE(got, four);
    }

    // The operator moves the check mark during a run: the next tick plays
    // the step now checked.
    void checkMarksDuringARun() {
        writeStep(0, "#0P10 ");
        writeStep(1, "#0P11 ");
        writeStep(7, "#0P17 ");
        undimLinkGroup();
        press(PANEL_GO);
        rte::fireTimer(panelHandle, PANEL_RUNTIMER);
        QCOMPARE(fixture::checkedItems(), QList<int>{1});
        auto* list = static_cast<QListWidget*>(fixture::widget(PANEL_STEPLIST));
        list->setFocus();
        list->setCurrentRow(7);
        QTest::keyClick(list->viewport(), Qt::Key_Space);
        QCOMPARE(fixture::checkedItems(), QList<int>{7});
        lineFree();
        rte::fireTimer(panelHandle, PANEL_RUNTIMER);
        QCOMPARE(knobAngles()[0], 17);
        QCOMPARE(fixture::checkedItems(), QList<int>{8});
        QCOMPARE(sent(), QByteArray("#0P10 \r#0P17 \r"));
    }

    // The run timer really ticks while running and stops at STOP.
    void realTicks() {
        writeStep(0, "#0P1 ");
        writeStep(1, "#0P2 ");
        writeStep(2, "#R01");
        undimLinkGroup();
        SetCtrlVal(panelHandle, PANEL_PERIOD, 0.05);
        press(PANEL_GO);
        const QByteArray cycle = "#0P1 \r#0P2 \r";
        QByteArray got;
        QTRY_VERIFY_WITH_TIMEOUT((got += board->readAll(0)).size() >= 3 * cycle.size(), 10000);
        press(PANEL_GO);
        got += sent();
        // Whole steps in their order: the return plays nothing.
        QCOMPARE(got.size() % 6, 0);
        QCOMPARE(got, cycle.repeated(got.size() / cycle.size() + 1).left(got.size()));
        QCOMPARE(sent(), QByteArray()); // nothing after STOP
    }

    void stepButton() {
        writeStep(2, "#3P33 ");
        undimLinkGroup();
        selectStep(2, 2);
        press(PANEL_STEP);
        QCOMPARE(sent(), QByteArray("#3P33 \r"));
        QCOMPARE(knobAngles()[3], 33);
        QCOMPARE(fixture::checkedItems(), QList<int>{3});
        QCOMPARE(intVal(PANEL_GOLED), 0);
    }

    // A played step's line is at the board before its callback goes on to
    // mark the next step.
    void stepLineGoesBeforeTheMark() {
        writeStep(0, "#2P45 ");
        undimLinkGroup();
        selectStep(0, 0);
        PlaybackView* panel = CurrentPlaybackView();
        MarkWatch watch(panel, board.get());
        watch.expected = 7;
        SetPlaybackView(&watch);
        press(PANEL_STEP);
        SetPlaybackView(panel);
        QCOMPARE(watch.atMark, QByteArray("#2P45 \r"));
        QCOMPARE(sent(), QByteArray());
        QCOMPARE(knobAngles()[2], 45);
        QCOMPARE(fixture::checkedItems(), QList<int>{1});
    }

    // Knobs left under keyboard control, their timers running, do not undo
    // a played pose: the knobs follow it, and their timers send nothing
    // until a key moves them again.
    void keyboardKnobsKeepAPlayedPose() {
        undimLinkGroup();
        for (int c : {0, 1}) {
            QWidget* k = fixture::widget(kChannels[c].knob);
            k->setFocus();
            QTest::keyClick(k, Qt::Key_Return);
            QTest::keyClick(k, Qt::Key_Right);
            QCOMPARE(rte::fireTimer(panelHandle, kChannels[c].timer), 1);
        }
        QCOMPARE(sent(), QByteArray("#0091#1091"));
        const QByteArray pose = "#0120#1045#2135#3060#4090#5010";
        writeStep(0, pose);
        selectStep(0, 0);
        QTest::keyClick(fixture::widget(PANEL_STEP), Qt::Key_Space);
        QCOMPARE(knobAngles(), (QList<int>{120, 45, 135, 60, 90, 10}));
        for (int t = 0; t < 3; ++t)
            for (int c : {0, 1})
                QCOMPARE(rte::fireTimer(panelHandle, kChannels[c].timer), 1);
        QCOMPARE(sent(), pose + "\r");
        QTest::keyClick(fixture::widget(PANEL_ANGLE1), Qt::Key_Right);
        rte::fireTimer(panelHandle, kChannels[1].timer);
        QCOMPARE(sent(), QByteArray("#1046"));
    }

    // Only the event in each callback's row acts.
    void otherEventsDoNothing_data() {
        QTest::addColumn<int>("which");
        QTest::addColumn<int>("event");
        QTest::newRow("GO, left click") << 0 << int(EVENT_LEFT_CLICK);
        QTest::newRow("GO, got focus") << 0 << int(EVENT_GOT_FOCUS);
        QTest::newRow("GO, timer tick") << 0 << int(EVENT_TIMER_TICK);
        QTest::newRow("Step, left click") << 1 << int(EVENT_LEFT_CLICK);
        QTest::newRow("Step, timer tick") << 1 << int(EVENT_TIMER_TICK);
        QTest::newRow("run timer, commit") << 2 << int(EVENT_COMMIT);
    }
    void otherEventsDoNothing() {
        QFETCH(int, which);
        QFETCH(int, event);
        writeStep(0, "#0P10 ");
        const CtrlCallbackPtr callbacks[] = {GOCBK, StepCBK, TIMERMCBK};
        const int controls[] = {PANEL_GO, PANEL_STEP, PANEL_RUNTIMER};
        QCOMPARE(callbacks[which](panelHandle, controls[which], event, nullptr, 0, 0), 0);
        QCOMPARE(intVal(PANEL_GOLED), 0);
        QCOMPARE(timerEnabled(), 0);
        QCOMPARE(fixture::checkedItems(), QList<int>{0});
        QCOMPARE(sent(), QByteArray());
    }

    // A lost link stops a run; with no run going on it changes nothing, so
    // the knobs of the link-down look stay dimmed.
    void stopRun() {
        StopRun();
        QCOMPARE(intVal(PANEL_GOLED), 0);
        QCOMPARE(labelOf(PANEL_GO), QByteArray("__GO"));
        QCOMPARE(dimmed(PANEL_ANGLE0), 1);
        QCOMPARE(timerEnabled(), 0);

        undimLinkGroup();
        press(PANEL_GO);
        StopRun();
        QCOMPARE(intVal(PANEL_GOLED), 0);
        QCOMPARE(timerEnabled(), 0);
        QCOMPARE(labelOf(PANEL_GO), QByteArray("__GO"));
        for (int c : kRunGroup)
            QCOMPARE(dimmed(c), 0);
    }
};

QTEST_MAIN(PlaybackTest)
#include "tst_playback.moc"
