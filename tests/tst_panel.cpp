// The main panel as loaded from the real form: every control of the control
// map with its identifier, kind and callback, and the look at start.

#include "app/callbacks.h"
#include "app/shell.h"
#include "fixture.h"
#include "link/frame.h"
#include "panel/controls.h"
#include "panel/state.h"
#include "rte/rs232.h"
#include "rte/testing.h"
#include "rte/ui.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDial>
#include <QDoubleSpinBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyle>
#include <QTest>
#include <QTimer>

// Checks the main panel from two sides: through the rte calls the program itself uses, and through
// the Qt widgets behind those controls, reached with fixture::widget. A new panel is loaded around
// each test function and each data row, so what one check changes on a control does not reach the
// next. The working folder is a member and therefore lasts for the whole run. Most tests read or
// resize the panel directly; the Quit tests also enter the event loop, and have to queue their
// action before they do.
class PanelTest : public QObject {
    Q_OBJECT
    int panel = 0;
    // A folder of the tests' own, so that no step files left anywhere else
    // change what the list shows at start.
    fixture::WorkDir work;

private slots:
    // QtTest calls this before every data row, but runs the _data functions before it, so those
    // must not use the panel handle.
    void init() { panel = fixture::startPanel(); }
    // This runs after a failed check too, since a failing QVERIFY or QCOMPARE only returns from
    // the test function.
    void cleanup() { fixture::stopPanel(); }

    void controlMap_data() {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("callback");
        QTest::addColumn<bool>("dimmedAtStart");
        struct Row {
            int id;
            const char* name;
            const char* kind;
            const char* callback;
            bool dimmed;
        };
        // A control added to the form needs a row here and a higher count in
        // nothingElseHasAnIdentifier. An empty callback string stands for a control without one; a
        // missing property also reads as an empty string and compares equal.
        const Row rows[] = {
            {PANEL_QUIT, "PANEL_QUIT", "QPushButton", "QUITCBK", false},
            {PANEL_LINK, "PANEL_LINK", "QPushButton", "LinkCBK", false},
            {PANEL_COMPORT, "PANEL_COMPORT", "QComboBox", "", false},
            {PANEL_LINKLED, "PANEL_LINKLED", "Led", "", false},
            {PANEL_TIMER5, "PANEL_TIMER5", "TimerControl", "Timer5CBK", false},
            {PANEL_ANGLE0, "PANEL_ANGLE0", "Knob", "Tune0CBK", true},
            {PANEL_ANGLE2, "PANEL_ANGLE2", "Knob", "Tune2CBK", true},
            {PANEL_ANGLE4, "PANEL_ANGLE4", "Knob", "Tune4CBK", true},
            {PANEL_ANGLE1, "PANEL_ANGLE1", "Knob", "Tune1CBK", true},
            {PANEL_ANGLE3, "PANEL_ANGLE3", "Knob", "Tune3CBK", true},
            {PANEL_ANGLE5, "PANEL_ANGLE5", "Knob", "Tune5CBK", true},
            {PANEL_TIMER3, "PANEL_TIMER3", "TimerControl", "Timer3CBK", false},
            {PANEL_TIMER1, "PANEL_TIMER1", "TimerControl", "Timer1CBK", false},
            {PANEL_TIMER4, "PANEL_TIMER4", "TimerControl", "Timer4CBK", false},
            {PANEL_TIMER2, "PANEL_TIMER2", "TimerControl", "Timer2CBK", false},
            {PANEL_PORTSET, "PANEL_PORTSET", "QComboBox", "", false},
            {PANEL_ALLM, "PANEL_ALLM", "QPushButton", "AllMCBK", true},
            {PANEL_CODEBOX, "PANEL_CODEBOX", "QPlainTextEdit", "", true},
            {PANEL_TIMER0, "PANEL_TIMER0", "TimerControl", "Timer0CBK", false},
            {PANEL_CREAT, "PANEL_CREAT", "QPushButton", "CreatCBK", true},
            {PANEL_STEPLIST, "PANEL_STEPLIST", "QListWidget", "StepListCBK", false},
            {PANEL_RUTREN, "PANEL_RUTREN", "QPushButton", "RutrenCBK", true},
            {PANEL_SAVE, "PANEL_SAVE", "QPushButton", "SaveCBK", true},
            {PANEL_STEP, "PANEL_STEP", "QPushButton", "StepCBK", true},
            {PANEL_RETSTEP, "PANEL_RETSTEP", "QSpinBox", "", false},
            {PANEL_GO, "PANEL_GO", "QPushButton", "GOCBK", true},
            {PANEL_PERIOD, "PANEL_PERIOD", "QDoubleSpinBox", "", false},
            {PANEL_GOLED, "PANEL_GOLED", "Led", "", false},
            {PANEL_RUNTIMER, "PANEL_RUNTIMER", "TimerControl", "TIMERMCBK", false},
            {PANEL_OPENPROGRAM, "PANEL_OPENPROGRAM", "QPushButton", "OpenProgramCBK", false},
            {PANEL_SETTINGS, "PANEL_SETTINGS", "QPushButton", "SettingsCBK", false},
            {PANEL_MOVETIMER, "PANEL_MOVETIMER", "TimerControl", "MOVETIMERCBK", false},
            {PANEL_NOTICE, "PANEL_NOTICE", "QLabel", "", false},
            {PANEL_LANGUAGE, "PANEL_LANGUAGE", "QComboBox", "LanguageCBK", false},
            {PANEL_SAVETARGET, "PANEL_SAVETARGET", "QLabel", "", false},
        };
        // QtTest stores a bare const char* as a QString, which is why the kind and callback
        // pointers fit their QString columns.
        for (const Row& r : rows)
            QTest::newRow(r.name) << r.id << r.name << r.kind << r.callback << r.dimmed;
    }
    void controlMap() {
        QFETCH(int, id);
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(QString, callback);
        QFETCH(bool, dimmedAtStart);
        QWidget* w = fixture::widget(id);
        QVERIFY(w);
        // inherits goes by the class names in the meta-object and accepts subclasses, so a class
        // derived from the listed kind also passes. On failure the real class name is printed.
        QVERIFY2(w->inherits(kind.toLatin1()), w->metaObject()->className());
        QCOMPARE(w->property("callback").toString(), callback);
        QCOMPARE(w->property("ctrlId").toInt(), id);
        // What a screen reader hears is never the identifier.
        QVERIFY2(!w->accessibleDescription().contains(name), qPrintable(w->accessibleDescription()));
        // Starting from -1, which is neither answer, keeps a call that writes nothing from passing
        // as "not dimmed".
        int dimmed = -1;
        QCOMPARE(GetCtrlAttribute(panel, id, ATTR_DIMMED, &dimmed), 0);
        QCOMPARE(dimmed, dimmedAtStart ? 1 : 0);
        // Timers are controls with an identifier and a callback but nothing to see: at start each
        // one is disabled and hidden.
        if (kind == "TimerControl") {
            int enabled = -1;
            GetCtrlAttribute(panel, id, ATTR_ENABLED, &enabled);
            QCOMPARE(enabled, 0);
            QVERIFY(!w->isVisible());
        } else {
            // isVisible is true only when every ancestor is shown as well, so this relies on the
            // panel already being on display after init.
            QVERIFY(w->isVisible());
        }
    }

    // The identifiers that no control may carry, and no control beyond the map.
    void nothingElseHasAnIdentifier() {
        // The search goes through all descendants, and each widget whose ctrlId property is set
        // adds 1, whatever its value. As controlMap finds its 35 identifiers one by one, a total
        // of 35 leaves no room for an extra control or a second widget with the same identifier.
        int withId = 0;
        for (QWidget* w : rte::panelWidget(panel)->findChildren<QWidget*>())
            withId += w->property("ctrlId").isValid();
        QCOMPARE(withId, 35);
        for (int unused : {6, 14, 25})
            QVERIFY(!fixture::widget(unused));
    }

    void startLook() {
        // Labels come back as UTF-8, in which each of these Chinese characters takes three bytes:
        // the one below needs 6 and a terminating zero.
        char label[32];
        GetCtrlAttribute(panel, PANEL_LINK, ATTR_LABEL_TEXT, label, sizeof label);
        QCOMPARE(QString::fromUtf8(label), QStringLiteral("连接"));
        GetCtrlAttribute(panel, PANEL_GO, ATTR_LABEL_TEXT, label, sizeof label);
        // The two underscores stand before the shortcut letter and are part of the label as this
        // call returns it; the accessible name leaves them out.
        QCOMPARE(QString::fromUtf8(label), QStringLiteral("__GO"));
        int v = -1;
        GetCtrlVal(panel, PANEL_LINKLED, &v);
        QCOMPARE(v, 0);
        GetCtrlVal(panel, PANEL_GOLED, &v);
        QCOMPARE(v, 0);
        int items = 0;
        GetNumListItems(panel, PANEL_STEPLIST, &items);
        QCOMPARE(items, int(STEP_COUNT));
        auto* list = static_cast<QListWidget*>(fixture::widget(PANEL_STEPLIST));
        for (int i = 0; i < items; ++i) {
            int checked = -1;
            IsListItemChecked(panel, PANEL_STEPLIST, i, &checked);
            // Exactly one step is marked at start, the first. Items count from 0 while their
            // labels count from 1, so item 0 reads "步骤 1".
            QCOMPARE(checked, i == 0 ? 1 : 0);
            // The label, then what the step holds: nothing yet.
            QVERIFY2(list->item(i)->text().startsWith(QStringLiteral("步骤 %1").arg(i + 1)),
                     qPrintable(list->item(i)->text()));
            QVERIFY(list->item(i)->text().endsWith(QStringLiteral("空")));
        }
        for (int knob :
             {PANEL_ANGLE0, PANEL_ANGLE1, PANEL_ANGLE2, PANEL_ANGLE3, PANEL_ANGLE4, PANEL_ANGLE5}) {
            auto* dial = static_cast<QDial*>(fixture::widget(knob));
            QCOMPARE(dial->minimum(), 0);
            QCOMPARE(dial->maximum(), 180);
            QCOMPARE(dial->value(), 90);
        }
        auto* ret = static_cast<QSpinBox*>(fixture::widget(PANEL_RETSTEP));
        QCOMPARE(ret->minimum(), 1);
        QCOMPARE(ret->maximum(), 20);
        QCOMPARE(ret->value(), 1);
        auto* period = static_cast<QDoubleSpinBox*>(fixture::widget(PANEL_PERIOD));
        QVERIFY(period->minimum() > 0);
        QCOMPARE(period->maximum(), 60.0);
        double seconds = 0;
        GetCtrlVal(panel, PANEL_PERIOD, &seconds);
        QCOMPARE(seconds, 1.0);
        GetCtrlVal(panel, PANEL_PORTSET, &v);
        // The value of the selector is the baud rate itself and not the index of the chosen entry;
        // the text shown is checked separately below.
        QCOMPARE(v, 9600);
        auto* bauds = static_cast<QComboBox*>(fixture::widget(PANEL_PORTSET));
        QCOMPARE(bauds->currentText(), QStringLiteral("9600"));
        QCOMPARE(bauds->itemText(bauds->count() - 1), QStringLiteral("115200"));
        double interval = 0;
        GetCtrlAttribute(panel, PANEL_TIMER0, ATTR_INTERVAL, &interval);
        // QCOMPARE allows doubles a small relative difference, so 0.05 need not match to the last
        // bit.
        QCOMPARE(interval, 0.05);
    }

    // At the size the panel opens with, a whole generated pose shows in the
    // instruction box and a whole pose reading in the step list, without
    // scrolling sideways; a larger window gives its room to the knobs, the
    // list and the box, and a smaller one than the panel opens with is not
    // allowed.
    void roomForTheInstruction() {
        QWidget* root = rte::panelWidget(panel);
        // Sizes and scroll ranges mean something only once the window is really on the screen and
        // laid out.
        QVERIFY(QTest::qWaitForWindowExposed(root));
        auto* box = static_cast<QPlainTextEdit*>(fixture::widget(PANEL_CODEBOX));
        auto* list = static_cast<QListWidget*>(fixture::widget(PANEL_STEPLIST));
        // Three-digit angles make the longest pose: six groups of five characters, 30 in all.
        ResetTextBox(panel, PANEL_CODEBOX, "#0180#1180#2180#3180#4180#5180");
        // Item 19 is step 20, so its label has a two-digit number. The part before the first
        // double space is kept as the label and the widest reading is put after it, which relies
        // on the list separating the two with two spaces.
        const QString reading =
            list->item(19)->text().section("  ", 0, 0) + "  0:180 1:180 2:180 3:180 4:180 5:180";
        ReplaceListItem(panel, PANEL_STEPLIST, 19, reading.toUtf8().constData());
        // Pending layout work has to run first, or the measurements below would still describe the
        // old text.
        QApplication::processEvents();
        QCOMPARE(box->horizontalScrollBar()->maximum(), 0);
        // The check box shares the row with the text, so its width counts against the viewport
        // too.
        const int indicator = list->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, list);
        QVERIFY2(list->fontMetrics().horizontalAdvance(reading) + indicator <
                     list->viewport()->width(),
                 qPrintable(QString::number(list->viewport()->width())));

        // The sizes are taken before the window grows, because the checks after the resize compare
        // against them.
        const QSize knob = fixture::widget(PANEL_ANGLE3)->size();
        const QSize listSize = list->size();
        const int boxWidth = box->width();
        // The extra 400 by 300 pixels are shared among several controls, so each check below asks
        // for only a part: more than 50 each way for a knob, 150 in height for the list and 100 in
        // width for the box.
        root->resize(root->width() + 400, root->height() + 300);
        QApplication::processEvents();
        QVERIFY(fixture::widget(PANEL_ANGLE3)->width() > knob.width() + 50);
        QVERIFY(fixture::widget(PANEL_ANGLE3)->height() > knob.height() + 50);
        QVERIFY(list->height() > listSize.height() + 150);
        QVERIFY(box->width() > boxWidth + 100);
        QVERIFY(root->minimumSizeHint().width() >= box->minimumWidth());
    }

    // What a screen reader or a GUI robot finds.
    void accessibility() {
        // The array is in channel order, so the index is the channel number that the accessible
        // name has to contain.
        const int knobs[] = {PANEL_ANGLE0, PANEL_ANGLE1, PANEL_ANGLE2,
                             PANEL_ANGLE3, PANEL_ANGLE4, PANEL_ANGLE5};
        for (int ch = 0; ch < 6; ++ch) {
            const int knob = knobs[ch];
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(fixture::widget(knob));
            QVERIFY(a);
            QVERIFY(a->text(QAccessible::Name).contains(QString::number(ch)));
            QVERIFY(a->valueInterface());
            // Each knob gets its own value, 33 to 38, none of them the 90 it starts with. A value
            // read from another knob or kept from before would show. The interface was fetched
            // before the change, so it has to report the current value.
            SetCtrlVal(panel, knob, 33 + ch);
            QCOMPARE(a->valueInterface()->currentValue().toInt(), 33 + ch);
        }
        QAccessibleInterface* led =
            QAccessible::queryAccessibleInterface(fixture::widget(PANEL_LINKLED));
        QCOMPARE(led->role(), QAccessible::CheckBox);
        QVERIFY(!led->state().checked);
        QVERIFY(led->state().readOnly);
        SetCtrlVal(panel, PANEL_LINKLED, 1);
        QVERIFY(led->state().checked);
        // A lamp only shows: nothing toggles it but the program.
        QVERIFY(!led->actionInterface() || led->actionInterface()->actionNames().isEmpty());
        // The lamp was lit above, so a toggle that took effect, through this action or through the
        // click below, would put it out and fail the isChecked check.
        if (led->actionInterface())
            led->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        auto* lamp = static_cast<QAbstractButton*>(fixture::widget(PANEL_LINKLED));
        lamp->click();
        QApplication::processEvents();
        QVERIFY(lamp->isChecked());
        QAccessibleInterface* go = QAccessible::queryAccessibleInterface(fixture::widget(PANEL_GO));
        // The label changes to the one GO carries during a run: the name follows it without the
        // underscores, while the description covers both states and stays as it was.
        SetCtrlAttribute(panel, PANEL_GO, ATTR_LABEL_TEXT, "S__TOP");
        QCOMPARE(go->text(QAccessible::Name), QStringLiteral("STOP"));
        QCOMPARE(go->text(QAccessible::Description), QStringLiteral("开始自动运行；运行时按它停止。"));
    }

    // Quit, by its button or by the window's close box, closes the port the
    // selector names and ends the event loop with 0.
    void quitEndsTheLoop_data() {
        QTest::addColumn<bool>("closeBox");
        QTest::newRow("Quit button") << false;
        QTest::newRow("close box") << true;
    }
    void quitEndsTheLoop() {
        QFETCH(bool, closeBox);
        fixture::Board board;
        QVERIFY(board.create());
        auto* selector = static_cast<QComboBox*>(fixture::widget(PANEL_COMPORT));
        // The board's port is added as a new last entry, its path as the text and its number as
        // the data, and then selected, so that Quit finds it there.
        selector->addItem(QString::fromStdString(board.pty.slavePath()), board.port);
        selector->setCurrentIndex(selector->count() - 1);
        // The port is opened here so that its closing by Quit can be seen afterwards.
        QCOMPARE(OpenComConfig(board.port, "", 9600, 0, 8, 1, 512, 512), 0);
        // RunUserInterface blocks until the loop ends, so the action is queued first and runs once
        // the loop is turning.
        QTimer::singleShot(0, [closeBox] {
            if (closeBox)
                rte::panelWidget(panelHandle)->close();
            else
                QTest::mouseClick(fixture::widget(PANEL_QUIT), Qt::LeftButton);
        });
        // If the action did not end the loop, this call would not return and the test would hang
        // here instead of failing a comparison.
        QCOMPARE(RunUserInterface(), 0);
        // The test never sets ComPort itself; the number has to come from the entry selected
        // above.
        QCOMPARE(ComPort, board.port);
        QCOMPARE(CloseCom(board.port), int(RTE_ERR_BAD_PORT)); // already closed by Quit
        QVERIFY(rte::panelWidget(panel)); // discarding is main's job, after the loop
    }

    // Quit with the link down closes a port that is not open: no harm.
    void quitWithLinkDown() {
        // No port is opened and no entry is added to the selector here, so Quit meets the panel as
        // it is at start.
        QTimer::singleShot(0,
                           [] { QTest::mouseClick(fixture::widget(PANEL_QUIT), Qt::LeftButton); });
        QCOMPARE(RunUserInterface(), 0);
    }
};

// The macro creates the QApplication before the test object, as widgets require. The moc output is
// included below because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(PanelTest)
#include "tst_panel.moc"
