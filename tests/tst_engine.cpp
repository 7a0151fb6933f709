// The run-time engine's contracts: loading forms, addressing controls,
// events, values, the text box, the list, timers, files and serial ports.

#include "app/callbacks.h"
#include "app/widgets/register.h"
#include "app/widgets/widgets.h"
#include "fixture.h"
#include "panel/controls.h"
#include "rte/dispatch.h"
#include "rte/fileio.h"
#include "rte/inifile.h"
#include "rte/mouse.h"
#include "rte/rs232.h"
#include "rte/testing.h"
#include "rte/ui.h"

#include <QApplication>
#include <QComboBox>
#include <QDial>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLibraryInfo>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSettings>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QTranslator>
#include <cerrno>
#include <cstring>
#include <functional>
#include <vector>

namespace {

// One callback as record() saw it. What data1 and data2 hold depends on the event: a key press
// carries its key code in data1, and a left-button release carries y in data1 and x in data2,
// measured on the panel.
struct Call {
    int control, event, data1, data2;
    int value; // the control's value as the callback saw it, -1 for none
};
// Filled by record() and shared by the tests. init() empties it once the panel is up, and some
// tests clear it again midway so that countOf() and firstCall() see just the later part.
std::vector<Call> calls;
// Called from record() after the call has been added, so the hook can already find that call in
// the list. init() leaves it alone, so a test that sets it puts nullptr back itself.
std::function<void(int control, int event)> onCall; // what a test looks at as a call comes

// Bound to all the callback names through recorderTable(), so whatever the engine reports ends up
// in one list, in order of arrival.
int record(int panel, int control, int event, void*, int data1, int data2) {
    int value = -1;
    // The status is ignored on purpose. A control with no integer value, such as the text box,
    // makes the call fail and leave the variable as it was, so -1 stays. Reading the value here,
    // not later, lets a test tell what the control held at the moment of the event.
    GetCtrlVal(panel, control, &value);
    calls.push_back({control, event, data1, data2, value});
    if (onCall)
        onCall(control, event);
    return 0;
}

// The pointer goes into the calls vector, so it holds good just until another call is recorded or
// the list is cleared. Null means that no such call has come.
const Call* firstCall(int control, int event) {
    for (const Call& c : calls)
        if (c.control == control && c.event == event)
            return &c;
    return nullptr;
}

// Counts the drawings of the widgets it is installed on.
struct PaintCount : QObject {
    int count = 0;
    // Returning false passes the event on to the widget; true would swallow it and the widget
    // would not be drawn at all. The count rises just before the widget paints itself.
    bool eventFilter(QObject*, QEvent* e) override {
        count += e->type() == QEvent::Paint;
        return false;
    }
};

// The real form with every callback name bound to the recorder.
std::vector<CallbackEntry> recorderTable() {
    // Only the function is replaced. The names and kinds stay those of the real table, so the
    // loader's check that a callback suits its control works here as it does in the program.
    std::vector<CallbackEntry> t;
    for (int i = 0; i < kCallbackCount; ++i)
        t.push_back({kCallbackTable[i].name, record, kCallbackTable[i].kinds});
    return t;
}

// The count starts at the last calls.clear(). Tests that expect 0 let the event loop run first
// where a late call could still be queued.
int countOf(int control, int event) {
    int n = 0;
    for (const Call& c : calls)
        n += c.control == control && c.event == event;
    return n;
}

// Bytes this thread has asked the system to read so far.
qint64 bytesReadByThisThread() {
    // The kernel keeps these figures for each thread, so reads by other threads of the process
    // don't disturb the result. Where the file can't be opened the answer is -1, and the caller
    // skips its test.
    QFile io("/proc/thread-self/io");
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    // rchar counts the bytes handed over by read calls, whether they came from the disk, the cache
    // or a hole in a sparse file. The prefix is six characters long, so "rchar: 3012" gives "
    // 3012" and, trimmed, 3012.
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    return -1;
}

// The raw bytes of the form that init() loads. loadFailures_data() makes its broken forms from
// them by replacing pieces of text.
QByteArray formText() {
    QFile f(KESTRAP_FORM);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// Translations given by the test: "source=translation" in one context.
class GivenTranslations : public QTranslator {
public:
    // Each pair is split at its first '=': all that follows belongs to the translation, further
    // equals signs included.
    GivenTranslations(const char* context, const QStringList& pairs) : context_(context) {
        for (const QString& p : pairs)
            map_[p.section('=', 0, 0)] = p.section('=', 1);
    }
    // A null string, given for another context or an unknown source, tells Qt that there is no
    // translation here, and the source text is used instead.
    QString translate(const char* context, const char* source, const char*, int) const override {
        return context_ == context ? map_.value(QString::fromUtf8(source)) : QString();
    }
    // A QTranslator that has loaded no file counts as empty. This one keeps its texts in map_, so
    // it has to say otherwise.
    bool isEmpty() const override { return false; }

private:
    // Held as a QByteArray so that the comparison in translate() is by content; two char pointers
    // would be compared by address.
    QByteArray context_;
    QHash<QString, QString> map_;
};

} // namespace

// Qt Test runs init() before and cleanup() after every test and every data row, so each row works
// on a freshly loaded panel. The _data functions run before init() for their rows and so must not
// use the panel.
class EngineTest : public QObject {
    Q_OBJECT
    int panel = 0;
    // One object for the whole run, not one for each row. A test that needs a clean place
    // therefore removes what an earlier row may have left, as loadFailures() does with its form.
    fixture::WorkDir work;

private slots:
    // Has to come before the first load: the form names control classes such as Led, and a class
    // the loader doesn't know makes the load fail.
    void initTestCase() { RegisterPanelWidgets(); }

    void init() {
        // Callbacks and required controls are registered before the load because LoadPanel()
        // checks the form against both and refuses it when a callback name is unknown or a
        // required control is missing.
        const auto table = recorderTable();
        RegisterCallbacks(table.data(), static_cast<int>(table.size()));
        RequireControls(PANEL, kRequiredControls, kRequiredControlCount);
        panel = LoadPanel(0, KESTRAP_FORM, PANEL);
        QVERIFY2(panel > 0, LoadErrorText());
        DisplayPanel(panel);
        // Cleared last, so that a callback made while the panel was loaded or displayed isn't
        // counted against the test.
        calls.clear();
    }
    // Runs after a failed test as well, so a failure leaves no panel open. Tests that replace the
    // panel store the new handle in the same member, and it is that one which is discarded here.
    void cleanup() { DiscardPanel(panel); }

    // A text is translated whole, then its parts are put in, each as it is
    // meant to be shown.
    void textsTranslateWhole_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QStringList>("parts"); // "t:" a text of its own, "w:" words
        QTest::addColumn<QStringList>("translations");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("source");
        // The translation may swap the places: with a and b, "to %2 from %1" becomes "to b from
        // a", while the source text keeps its own order.
        QTest::newRow("parts where the translation puts them")
            << "从 %1 到 %2" << QStringList{"w:a", "w:b"}
            << QStringList{"从 %1 到 %2=to %2 from %1"} << "to b from a"
            << "从 a 到 b";
        // The same part appears here as a text and in the next row as words. The translations are
        // identical in both, so only the kind of part decides whether "hung up" is looked up.
        QTest::newRow("a part that is a text of its own")
            << "原因：%1" << QStringList{"t:设备已挂断"}
            << QStringList{"原因：%1=reason: %1", "设备已挂断=hung up"} << "reason: hung up"
            << "原因：设备已挂断";
        QTest::newRow("words stay as they stand")
            << "原因：%1" << QStringList{"w:设备已挂断"}
            << QStringList{"原因：%1=reason: %1", "设备已挂断=hung up"} << "reason: 设备已挂断"
            << "原因：设备已挂断";
        // The first part is itself "%2". Filling the places one after another would turn "%1 %2"
        // into "%2 %2" and then "y y"; the expected "%2 y" needs one pass over the format.
        QTest::newRow("a part is not filled in again")
            << "%1 %2" << QStringList{"w:%2", "w:y"} << QStringList{} << "%2 y"
            << "%2 y";
        QTest::newRow("a percent sign that is no place")
            << "100% %1%" << QStringList{"w:x"} << QStringList{} << "100% x%"
            << "100% x%";
        // A place with no part stays visible as "%2"; it is neither dropped nor an error.
        QTest::newRow("a place without a part")
            << "%1 %2" << QStringList{"w:x"} << QStringList{} << "x %2"
            << "x %2";
        QTest::newRow("no translation") << "空" << QStringList{} << QStringList{"满=full"} << "空"
                                        << "空";
    }
    void textsTranslateWhole() {
        QFETCH(QString, format);
        QFETCH(QStringList, parts);
        QFETCH(QStringList, translations);
        QFETCH(QString, shown);
        QFETCH(QString, source);
        GivenTranslations given("test", translations);
        QCoreApplication::installTranslator(&given);
        // The UTF-8 bytes are kept in a variable because the text is built from a pointer into
        // them, and they have to outlive it.
        const QByteArray f = format.toUtf8();
        Text text("test", f.constData());
        for (const QString& p : parts) {
            // The first two characters are the mark, "t:" or "w:", and not part of the words.
            const QByteArray words = p.mid(2).toUtf8();
            if (p.startsWith("t:"))
                text.arg(Text("test", words.constData()));
            else
                text.arg(words.toStdString());
        }
        // Both results are taken while the translations are installed. The comparisons wait until
        // after the removal, since a QCOMPARE that fails leaves the function at once.
        const QString shownNow = QString::fromStdString(text.shown());
        const QString sourceNow = QString::fromStdString(text.source());
        QCoreApplication::removeTranslator(&given);
        QCOMPARE(shownNow, shown);
        QCOMPARE(sourceNow, source);
    }

    void loadFailures_data() {
        QTest::addColumn<QByteArray>("content"); // empty: no file at all
        QTest::addColumn<QString>("reason");
        const QByteArray form = formText();
        QTest::newRow("missing") << QByteArray() << "cannot be read";
        // Half the form leaves XML elements open, so the parser itself reports the error, before
        // any control is looked at.
        QTest::newRow("truncated") << form.left(form.size() / 2) << "malformed";
        QTest::newRow("not a form") << QByteArray("<html/>") << "not a form";
        QByteArray unknownCallback = form;
        // replace() changes nothing if the form doesn't hold the text it looks for. The row would
        // then load the good form and fail on the status, so a reworded form is noticed. The same
        // goes for the other rows made this way.
        unknownCallback.replace(">AllMCBK<", ">NoSuchCBK<");
        QTest::newRow("unknown callback") << unknownCallback << "unknown callback NoSuchCBK";
        QByteArray duplicate = form;
        // Control 28 takes the number 27, which another control already has, so an identifier no
        // longer names one control.
        duplicate.replace("<number>28</number>", "<number>27</number>");
        QTest::newRow("duplicate id") << duplicate << "share the identifier 27";
        QByteArray unknownClass = form;
        unknownClass.replace("class=\"Led\"", "class=\"Lamp\"");
        QTest::newRow("unknown class") << unknownClass << "unknown control class Lamp";
        QByteArray otherPanel = form;
        // The text to find spans a line break and the indentation after it, so this row depends on
        // how the form file is laid out.
        otherPanel.replace("<property name=\"panelId\" stdset=\"0\">\n   <number>1</number>",
                           "<property name=\"panelId\" stdset=\"0\">\n   <number>7</number>");
        QTest::newRow("no such panel") << otherPanel << "no panel with identifier 1";
        // Forms that are not the panel's, or are made to hurt.
        QTest::newRow("missing the run timer") << fixture::withoutWidget(form, "runTimer")
                                               << "no control with identifier 33 (a timer)";
        QTest::newRow("missing the step list") << fixture::withoutWidget(form, "stepList")
                                               << "no control with identifier 24 (a list box)";
        QByteArray wrongKind = form;
        // TIMERMCBK is a known name, so the lookup succeeds; what fails is the check of the
        // callback's kind against the command button that now carries it.
        wrongKind.replace(">GOCBK<", ">TIMERMCBK<");
        QTest::newRow("a callback on the wrong kind")
            << wrongKind << "is a command button, but its callback TIMERMCBK is for a timer";
        QByteArray otherKind = form;
        // QDoubleSpinBox is a class the loader accepts, so the form is sound by itself. It fails
        // because the program's list of required controls wants an integer there.
        otherKind.replace("class=\"QSpinBox\" name=\"returnStep\"",
                          "class=\"QDoubleSpinBox\" name=\"returnStep\"");
        QTest::newRow("a control of another kind")
            << otherKind << "is a double numeric, where the program needs an integer numeric";
        QByteArray noCallback = form;
        // The callback name becomes empty. A required timer that exists but calls nothing is
        // refused, instead of giving a panel whose timer has no effect.
        noCallback.replace(">TIMERMCBK<", "><");
        QTest::newRow("the run timer calls nothing") << noCallback << "does not call TIMERMCBK";
        QTest::newRow("nested 30,000 deep") << fixture::deepForm(30000) << "nested deeper than 100";
        // The references take about 300 KB but stand for 4,000 × 100,000 = 400 million characters.
        // Sixteen expansions make 64,000 and the seventeenth passes 65,536, so the loader can stop
        // almost at once.
        QTest::newRow("many small entity expansions")
            << fixture::entityForm("<!ENTITY a \"" + QByteArray(4000, 'x') + "\">",
                                   QByteArray("&a;").repeated(100000))
            << "entities expand to more than 65536";
        // Each level repeats the one below it ten times. From the 3 characters of l0, l9 would
        // grow to 3 × 10^9, though the definitions themselves are short.
        QByteArray laughs = "<!ENTITY l0 \"lol\">";
        for (int i = 1; i < 10; ++i)
            laughs += "<!ENTITY l" + QByteArray::number(i) + " \"" +
                      ("&l" + QByteArray::number(i - 1) + ";").repeated(10) + "\">";
        QTest::newRow("nested entity expansions")
            << fixture::entityForm(laughs, "&l9;") << "entities expand to more than 65536";
    }
    void loadFailures() {
        QFETCH(QByteArray, content);
        QFETCH(QString, reason);
        const QString path = work.file("form.uir");
        // An earlier row's form would otherwise still be there, and the "missing" row, which
        // writes nothing, would load it.
        QFile::remove(path);
        if (!content.isEmpty()) {
            // The file object ends with this block, which flushes and closes it before LoadPanel()
            // reads the same path.
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        // The panel loaded by init() is already among these windows, so the count is compared and
        // not expected to be zero. A refused form must not leave a half-made window behind.
        const int windowsBefore = QApplication::topLevelWidgets().size();
        QCOMPARE(LoadPanel(0, path.toLocal8Bit().constData(), PANEL), int(RTE_ERR_LOAD_FAILED));
        const QString why = QString::fromUtf8(LoadErrorText());
        // The message has to name both the reason and the file, since it is what tells the user
        // which form was refused.
        QVERIFY2(why.contains(reason) && why.contains(path), qPrintable(why));
        QCOMPARE(QApplication::topLevelWidgets().size(), windowsBefore);
    }

    // A form is made without the designer's plugins: none is foreign code
    // run at every start, nor the libraries one brings along.
    void loadsNoDesignerPlugin() {
        const QDir plugins(QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/designer");
        // With no plugin installed the test could not fail, so it is skipped and doesn't count as
        // a pass.
        if (plugins.entryList(QDir::Files).isEmpty())
            QSKIP("no designer plugin is installed here");
        // This list holds the path of each file mapped into the process, shared libraries
        // included. init() has already loaded a form, so a plugin pulled in by that would show
        // here.
        QFile maps("/proc/self/maps");
        if (!maps.open(QIODevice::ReadOnly))
            QSKIP("the libraries loaded cannot be read here");
        // The closing slash keeps a neighbouring folder whose name merely begins with "designer"
        // from matching.
        const QByteArray folder = plugins.absolutePath().toLocal8Bit() + '/';
        for (const QByteArray& line : maps.readAll().split('\n'))
            QVERIFY2(!line.contains(folder), line.constData());
    }

    // Naming what does not exist fails with a status and changes nothing.
    void badAddresses() {
        // 42 is a marker: the failing calls below are given this variable, and the check further
        // down that it is still 42 shows that they wrote nothing into it.
        int v = 42;
        QCOMPARE(GetCtrlVal(panel + 100, PANEL_ANGLE0, &v), int(RTE_ERR_BAD_PANEL));
        QCOMPARE(GetCtrlVal(panel, 99, &v), int(RTE_ERR_BAD_CONTROL));
        QCOMPARE(SetCtrlVal(panel, 99, 5), int(RTE_ERR_BAD_CONTROL));
        QCOMPARE(SetCtrlAttribute(panel, PANEL_ANGLE0, 9999, 1), int(RTE_ERR_BAD_ATTRIBUTE));
        // The attribute exists, but for timers and not for this control; the label text below is
        // the reverse case. Both get the same status as the attribute number 9999, which is not
        // known at all.
        QCOMPARE(SetCtrlAttribute(panel, PANEL_ANGLE0, ATTR_ENABLED, 1),
                 int(RTE_ERR_BAD_ATTRIBUTE));
        QCOMPARE(SetCtrlAttribute(panel, PANEL_TIMER0, ATTR_LABEL_TEXT, "x"),
                 int(RTE_ERR_BAD_ATTRIBUTE));
        QCOMPARE(GetCtrlVal(panel, PANEL_CODEBOX, &v), int(RTE_ERR_BAD_VALUE_TYPE));
        QCOMPARE(v, 42);
        // The list has items 0 to 19, so 20 is the first index past its end and -1 the first
        // before its start.
        QCOMPARE(CheckListItem(panel, PANEL_STEPLIST, 20, 1), int(RTE_ERR_BAD_INDEX));
        QCOMPARE(IsListItemChecked(panel, PANEL_STEPLIST, -1, &v), int(RTE_ERR_BAD_INDEX));
        QCOMPARE(SetCtrlIndex(panel, PANEL_STEPLIST, 20), int(RTE_ERR_BAD_INDEX));
        QCOMPARE(GetTextBoxLineLength(panel, PANEL_CODEBOX, 0, &v), int(RTE_ERR_BAD_INDEX));
        QCOMPARE(ComWrtByte(77, '#'), int(RTE_ERR_BAD_PORT));
        QCOMPARE(CloseCom(77), int(RTE_ERR_BAD_PORT));
        QCOMPARE(GetInQLen(77), int(RTE_ERR_BAD_PORT));
        QCOMPARE(ReadLine(12345, nullptr, 0), int(RTE_ERR_BAD_HANDLE));
        // A good address still works after all the refusals, and the control still has its start
        // value of 90.
        QCOMPARE(GetCtrlVal(panel, PANEL_ANGLE0, &v), 0);
        QCOMPARE(v, 90);
    }

    void programSetsCallNoCallback() {
        // The value is set once before and once after the control is undimmed, so both cases are
        // covered; the last value, 30, is the one that must remain.
        QCOMPARE(SetCtrlVal(panel, PANEL_ANGLE3, 120), 0);
        SetCtrlAttribute(panel, PANEL_ANGLE3, ATTR_DIMMED, 0);
        SetCtrlVal(panel, PANEL_ANGLE3, 30);
        SetCtrlAttribute(panel, PANEL_GO, ATTR_LABEL_TEXT, "S__TOP");
        ResetTextBox(panel, PANEL_CODEBOX, "#R01");
        CheckListItem(panel, PANEL_STEPLIST, 4, 1);
        SetCtrlIndex(panel, PANEL_STEPLIST, 4);
        SetCtrlVal(panel, PANEL_LINKLED, 1);
        // A callback that had merely been queued would arrive here, before the list is checked.
        QApplication::processEvents();
        QVERIFY(calls.empty());
        int v = 0;
        GetCtrlVal(panel, PANEL_ANGLE3, &v);
        QCOMPARE(v, 30);
    }

    void buttonCommitsOnlyWhenUsable() {
        // The click goes to the widget itself, so it takes the path an operator's click takes.
        auto* go = rte::controlWidget(panel, PANEL_GO);
        QTest::mouseClick(go, Qt::LeftButton);
        QCOMPARE(countOf(PANEL_GO, EVENT_COMMIT), 0); // dimmed in the start look
        SetCtrlAttribute(panel, PANEL_GO, ATTR_DIMMED, 0);
        QTest::mouseClick(go, Qt::LeftButton);
        QCOMPARE(countOf(PANEL_GO, EVENT_COMMIT), 1);
        // Both clicks are in this count. One left click in all means that the dimmed button
        // reported neither the commit nor the click.
        QCOMPARE(countOf(PANEL_GO, EVENT_LEFT_CLICK), 1);
    }

    // A click's callback runs before the button is drawn released, so that
    // what it sends does not wait on the window system; the window then
    // shows the button released, as it did after the click before.
    void clickedButtonDrawnAfterItsCallback() {
        auto* go = rte::controlWidget(panel, PANEL_GO);
        SetCtrlAttribute(panel, PANEL_GO, ATTR_DIMMED, 0);
        QVERIFY(QTest::qWaitForWindowExposed(go->window()));
        PaintCount paints;
        // Counts the paint events of the button alone, not those of the window around it.
        go->installEventFilter(&paints);
        // Takes the button's rectangle from the screen, not from the widget, because the test is
        // about what the window shows. Waiting events are handled first so that a pending drawing
        // is included.
        const auto shown = [go] {
            QCoreApplication::processEvents();
            const QPoint at = go->mapTo(go->window(), QPoint());
            return go->screen()
                ->grabWindow(go->window()->winId(), at.x(), at.y(), go->width(), go->height())
                .toImage();
        };
        // Stays -1 if no commit comes, which no paint count can equal.
        int paintedAtCommit = -1;
        onCall = [&](int control, int event) {
            if (control == PANEL_GO && event == EVENT_COMMIT)
                paintedAtCommit = paints.count;
        };
        // A first full click puts the button into the state that follows a click. The reference
        // picture is taken then, so the last comparison sets one after-click look against another.
        QTest::mouseClick(go, Qt::LeftButton);
        QTest::qWait(50);
        const QImage released = shown();
        QTest::mousePress(go, Qt::LeftButton);
        const QImage pressed = shown();
        QVERIFY(pressed != released); // the picture tells the two looks apart
        // Taken once the pressed look is on the screen. If the callback of the next release sees
        // the same number, nothing was drawn between the press and the callback.
        const int paintedPressed = paints.count;
        QTest::mouseRelease(go, Qt::LeftButton);
        onCall = nullptr;
        QCOMPARE(countOf(PANEL_GO, EVENT_COMMIT), 2);
        QCOMPARE(paintedAtCommit, paintedPressed);
        // The drawing is put off, not dropped: it has to come soon after the callback, and the
        // picture must then match the earlier released one.
        QTRY_VERIFY(paints.count > paintedPressed);
        QTRY_COMPARE(shown(), released);
    }

    // Work put off until the panel stands on the screen runs once, after it
    // has been drawn, whether the panel is shown then or already.
    void callWhenPanelDrawn() {
        // The callback captures nothing, so it reaches its counters through statics, which are set
        // afresh in each pass of the loop. Within this test the name calls means this counter and
        // hides the list of recorded callbacks.
        static int calls;
        static int paintsAtCall;
        static PaintCount* paints;
        const auto called = [](int) {
            ++calls;
            paintsAtCall = paints->count;
        };
        QCOMPARE(CallWhenPanelDrawn(9999, called), int(RTE_ERR_BAD_PANEL));
        // Each pass loads its own panel, so that in the first one the panel has not been shown at
        // all when the work is handed over. cleanup() discards the one from the last pass.
        for (const bool shownFirst : {false, true}) {
            DiscardPanel(panel);
            panel = LoadPanel(0, KESTRAP_FORM, PANEL);
            QVERIFY(panel > 0);
            PaintCount watch;
            paints = &watch;
            rte::panelWidget(panel)->installEventFilter(&watch);
            calls = 0;
            // Waits until the panel has been drawn and is quiet, so that a drawing still under way
            // isn't taken for the one the work should wait for.
            if (shownFirst) {
                DisplayPanel(panel);
                QVERIFY(QTest::qWaitForWindowExposed(rte::panelWidget(panel)));
                QTRY_VERIFY(watch.count > 0);
                QTest::qWait(50);
            }
            // The work must see a higher count than this. Even on a panel that has long been
            // drawn, it runs after a further drawing and not straight from the call.
            const int before = watch.count;
            QCOMPARE(CallWhenPanelDrawn(panel, called), 0);
            QCoreApplication::processEvents();
            if (!shownFirst) {
                QTest::qWait(50);
                QCOMPARE(calls, 0); // not before it is shown
                DisplayPanel(panel);
            }
            QTRY_COMPARE(calls, 1);
            QVERIFY(paintsAtCall > before);
            // Another drawing is forced to show that the work was used up by its first run.
            rte::panelWidget(panel)->repaint();
            QTest::qWait(50);
            QCOMPARE(calls, 1);
            // The counter ends with this pass, so it is taken off the panel first.
            rte::panelWidget(panel)->removeEventFilter(&watch);
        }
    }

    void knobEvents() {
        auto* knob = static_cast<Knob*>(rte::controlWidget(panel, PANEL_ANGLE2));
        SetCtrlAttribute(panel, PANEL_ANGLE2, ATTR_DIMMED, 0);
        // The knob is undimmed before this because a dimmed control takes neither the focus nor
        // the mouse.
        knob->setFocus();
        // Before extended mouse events, a release reports nothing.
        QTest::mousePress(knob, Qt::LeftButton, {}, knob->rect().center());
        QTest::mouseRelease(knob, Qt::LeftButton, {}, knob->rect().center());
        // Releases are delivered from the event loop, so the queue is emptied before a count of
        // zero can mean anything.
        fixture::runQueuedEvents();
        QCOMPARE(countOf(PANEL_ANGLE2, EVENT_LEFT_CLICK), 1);
        QCOMPARE(countOf(PANEL_ANGLE2, EVENT_LEFT_BUTTON_RELEASED), 0);

        QCOMPARE(EnableExtendedMouseEvents(panel, PANEL_ANGLE2, 0.1), 0);
        calls.clear();
        // Dragged from its needle round to the right: the release arrives
        // once the knob has taken its final value.
        QTest::mousePress(knob, Qt::LeftButton, {}, fixture::knobPoint(knob, 90));
        // The knob is dragged from 90 through 130 to 170. A mouse position is a whole pixel, so
        // the end value may fall slightly short, and 169 is accepted below.
        QTest::mouseMove(knob, fixture::knobPoint(knob, 130));
        QTest::mouseRelease(knob, Qt::LeftButton, {}, fixture::knobPoint(knob, 170));
        QTRY_COMPARE(countOf(PANEL_ANGLE2, EVENT_LEFT_BUTTON_RELEASED), 1);
        // This is the value record() read during the release callback, not the value now. It shows
        // that the knob had already been moved to its end position when the callback ran.
        const int valueAtRelease = firstCall(PANEL_ANGLE2, EVENT_LEFT_BUTTON_RELEASED)->value;
        QVERIFY2(valueAtRelease >= 169, qPrintable(QString::number(valueAtRelease)));
        QCOMPARE(firstCall(PANEL_ANGLE2, EVENT_LEFT_CLICK)->value, 90); // a press moves nothing
        QTRY_VERIFY(countOf(PANEL_ANGLE2, EVENT_POINTER_MOVED) >= 1);
        const QPoint c = knob->rect().center();

        // A right press and release: its own two events, nothing else.
        calls.clear();
        QTest::mousePress(knob, Qt::RightButton, {}, c);
        QTest::mouseRelease(knob, Qt::RightButton, {}, c);
        // Waits for the right release to be delivered before the left-button counts are checked;
        // the list was cleared above, so the earlier left press can't be in them.
        QTRY_COMPARE(countOf(PANEL_ANGLE2, EVENT_RIGHT_BUTTON_RELEASED), 1);
        QCOMPARE(countOf(PANEL_ANGLE2, EVENT_RIGHT_CLICK), 1);
        QCOMPARE(countOf(PANEL_ANGLE2, EVENT_LEFT_CLICK), 0);
        QCOMPARE(countOf(PANEL_ANGLE2, EVENT_LEFT_BUTTON_RELEASED), 0);
    }

    // A left-button release anywhere on the panel reaches every control with
    // extended mouse events, once, with where it happened; one elsewhere, or
    // of the right button, reaches none.
    void leftReleaseReachesEveryExtendedControl_data() {
        QTest::addColumn<QString>("where");
        QTest::addColumn<bool>("reaches");
        QTest::newRow("on a button") << "button" << true;
        QTest::newRow("on the panel's background") << "background" << true;
        QTest::newRow("on a knob without extended events") << "plain knob" << true;
        QTest::newRow("on another window") << "other window" << false;
        QTest::newRow("right button on a button") << "right button" << false;
    }
    void leftReleaseReachesEveryExtendedControl() {
        QFETCH(QString, where);
        QFETCH(bool, reaches);
        // Two controls get extended events and a third, PANEL_ANGLE5, does not. The third must
        // stay at zero even in the row where it is the one clicked.
        QCOMPARE(EnableExtendedMouseEvents(panel, PANEL_ANGLE0, 0.1), 0);
        QCOMPARE(EnableExtendedMouseEvents(panel, PANEL_ANGLE3, 0.1), 0);
        QWidget* root = rte::panelWidget(panel);
        QWidget other;
        other.resize(50, 50);
        // The last choice, the panel itself, serves the background row.
        QWidget* target = where == "button"         ? rte::controlWidget(panel, PANEL_LINK)
                          : where == "plain knob"   ? rte::controlWidget(panel, PANEL_ANGLE5)
                          : where == "other window" ? &other
                          : where == "right button" ? rte::controlWidget(panel, PANEL_LINK)
                                                    : root;
        // Away from the centre and near the lower left corner, so that x and y differ and swapped
        // coordinates would be caught.
        const QPoint at(3, target->height() - 3);
        QTest::mouseClick(target, where == "right button" ? Qt::RightButton : Qt::LeftButton, {},
                          at);
        fixture::runQueuedEvents(); // deliveries come from the event loop
        for (int control : {PANEL_ANGLE0, PANEL_ANGLE3})
            QCOMPARE(countOf(control, EVENT_LEFT_BUTTON_RELEASED), reaches ? 1 : 0);
        QCOMPARE(countOf(PANEL_ANGLE5, EVENT_LEFT_BUTTON_RELEASED), 0);
        if (reaches) {
            const Call* r = firstCall(PANEL_ANGLE3, EVENT_LEFT_BUTTON_RELEASED);
            // The click is given in the target's coordinates but reported in the panel's, so it is
            // converted first. data2 is x and data1 is y, which is why they go into the point in
            // that order.
            const QPoint onPanel = target->mapTo(root, at);
            QCOMPARE(QPoint(r->data2, r->data1), onPanel);
        }
    }

    void keyCodes_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("code");
        // Both Enter keys give the same code, and the keypad flag adds nothing to it. Shift and
        // Ctrl are added as bits, as the next rows show.
        QTest::newRow("Enter") << int(Qt::Key_Return) << 0 << 0x500;
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << 0x500;
        QTest::newRow("Shift+Enter")
            << int(Qt::Key_Return) << int(Qt::ShiftModifier) << (0x500 | KEY_MOD_SHIFT);
        QTest::newRow("Ctrl+Enter")
            << int(Qt::Key_Return) << int(Qt::ControlModifier) << (0x500 | KEY_MOD_CTRL);
        QTest::newRow("Up") << int(Qt::Key_Up) << 0 << int(KEY_UP);
        QTest::newRow("a") << int(Qt::Key_A) << 0 << int('a');
    }
    void keyCodes() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, code);
        // A dimmed control gets no key press, so the knob is made usable first.
        SetCtrlAttribute(panel, PANEL_ANGLE4, ATTR_DIMMED, 0);
        QWidget* knob = rte::controlWidget(panel, PANEL_ANGLE4);
        QTest::keyClick(knob, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        // The count comes first because the loop below checks nothing if no key press was
        // recorded.
        QCOMPARE(countOf(PANEL_ANGLE4, EVENT_KEYPRESS), 1);
        for (const Call& c : calls)
            if (c.event == EVENT_KEYPRESS)
                QCOMPARE(c.data1, code);
    }

    void knobIgnoresWheel() {
        // Undimmed first, or the wheel would have no effect merely because the knob is dimmed.
        SetCtrlAttribute(panel, PANEL_ANGLE0, ATTR_DIMMED, 0);
        QWidget* knob = rte::controlWidget(panel, PANEL_ANGLE0);
        // An angle of 120 is one notch of an ordinary mouse wheel, which a plain Qt dial would
        // answer by changing its value.
        QWheelEvent wheel(knob->rect().center(), knob->mapToGlobal(knob->rect().center()), {},
                          {0, 120}, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(knob, &wheel);
        int v = 0;
        GetCtrlVal(panel, PANEL_ANGLE0, &v);
        QCOMPARE(v, 90);
    }

    void labels_data() {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("shown");
        // Two underscores mark the letter that follows as the shortcut. Qt uses one ampersand for
        // this, so "S__TOP" is held by the button as "S&TOP".
        QTest::newRow("GO") << "__GO"
                            << "&GO";
        QTest::newRow("STOP") << "S__TOP"
                              << "S&TOP";
        QTest::newRow("Chinese") << "断开"
                                 << "断开";
        // A plain ampersand is doubled, since Qt would otherwise take it as a shortcut mark and
        // not show it.
        QTest::newRow("ampersand") << "A&B"
                                   << "A&&B";
    }
    void labels() {
        QFETCH(QString, label);
        QFETCH(QString, shown);
        const QByteArray utf8 = label.toUtf8();
        QCOMPARE(SetCtrlAttribute(panel, PANEL_GO, ATTR_LABEL_TEXT, utf8.constData()), 0);
        QCOMPARE(static_cast<QPushButton*>(rte::controlWidget(panel, PANEL_GO))->text(), shown);
        char back[32];
        // Reading the label gives back the program's own spelling, not Qt's, so text that was read
        // can be set again unchanged.
        QCOMPARE(GetCtrlAttribute(panel, PANEL_GO, ATTR_LABEL_TEXT, back, sizeof back), 0);
        QCOMPARE(QString::fromUtf8(back), label);
    }

    void goShortcut() {
        SetCtrlAttribute(panel, PANEL_GO, ATTR_DIMMED, 0);
        QWidget* root = rte::panelWidget(panel);
        // Qt triggers shortcuts in the active window, so the key press has to wait until the panel
        // is active.
        QApplication::setActiveWindow(root);
        QVERIFY(QTest::qWaitForWindowActive(root));
        QTest::keyClick(root, Qt::Key_G, Qt::AltModifier);
        QTRY_COMPARE(countOf(PANEL_GO, EVENT_COMMIT), 1);
        // The shortcut goes with the label: with the new text it is Alt+T that commits, without
        // any further setting.
        SetCtrlAttribute(panel, PANEL_GO, ATTR_LABEL_TEXT, "S__TOP");
        QTest::keyClick(root, Qt::Key_T, Qt::AltModifier);
        QTRY_COMPARE(countOf(PANEL_GO, EVENT_COMMIT), 2);
    }

    // One character per byte: every byte shows and comes back unchanged.
    void textBoxBytes_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("lines");
        QTest::addColumn<QByteArray>("line0");
        // The expected line equals the whole text, and the count of lines is 1 although no line
        // end closes it.
        QTest::newRow("motion") << QByteArray("#0090#1090#2090#3090#4090#5090") << 1
                                << QByteArray("#0090#1090#2090#3090#4090#5090");
        // These bytes are not valid UTF-8, so decoding the text as such would change them. The
        // space after \xFF also ends the escape.
        QTest::newRow("high bytes")
            << QByteArray("#\x80\xA0\xFF P") << 1 << QByteArray("#\x80\xA0\xFF P");
        QTest::newRow("two lines") << QByteArray("#R01\nabc") << 2 << QByteArray("#R01");
        QTest::newRow("CR LF") << QByteArray("abc\r\ndef") << 2 << QByteArray("abc");
        // A carriage return alone ends a line too, and what follows it, here nothing, counts as a
        // second line.
        QTest::newRow("lone CR") << QByteArray("abc\r") << 2 << QByteArray("abc");
        QTest::newRow("empty line first") << QByteArray("\n#0") << 2 << QByteArray("");
        // An empty text has no lines at all, whereas "\n#0" above has two, the first of them
        // empty.
        QTest::newRow("empty") << QByteArray("") << 0 << QByteArray();
    }
    void textBoxBytes() {
        QFETCH(QByteArray, text);
        QFETCH(int, lines);
        QFETCH(QByteArray, line0);
        QCOMPARE(ResetTextBox(panel, PANEL_CODEBOX, text.constData()), 0);
        int n = -1;
        QCOMPARE(GetNumTextBoxLines(panel, PANEL_CODEBOX, &n), 0);
        QCOMPARE(n, lines);
        if (lines == 0)
            return;
        char buf[100];
        int len = -1;
        QCOMPARE(GetTextBoxLine(panel, PANEL_CODEBOX, 0, buf, sizeof buf), 0);
        QCOMPARE(GetTextBoxLineLength(panel, PANEL_CODEBOX, 0, &len), 0);
        QCOMPARE(QByteArray(buf), line0);
        QCOMPARE(len, line0.size());
    }

    void textBoxLineTooLong() {
        // 100 characters need 101 bytes with the closing zero, one more than the buffer has. The
        // call must refuse, and the 'k' shows that it didn't write a part of the line first.
        ResetTextBox(panel, PANEL_CODEBOX, QByteArray(100, 'x').constData());
        char buf[100];
        std::memset(buf, 'k', sizeof buf);
        QCOMPARE(GetTextBoxLine(panel, PANEL_CODEBOX, 0, buf, sizeof buf),
                 int(RTE_ERR_BUFFER_TOO_SMALL));
        QCOMPARE(buf[0], 'k');
        // The other side of the limit: 99 characters and the closing zero fill the 100 bytes
        // exactly.
        ResetTextBox(panel, PANEL_CODEBOX, QByteArray(99, 'x').constData());
        QCOMPARE(GetTextBoxLine(panel, PANEL_CODEBOX, 0, buf, sizeof buf), 0);
        QCOMPARE(int(std::strlen(buf)), 99);
    }

    // A text set while a callback runs reaches the box once the callback has
    // returned, and before a popup it shows; meanwhile the text box answers
    // exactly as the box itself does afterwards.
    void textBoxDuringACallback() {
        // The texts cover no lines, the several kinds of line end and their mixtures, bytes above
        // 0x7F, and a line of 100 characters that doesn't fit the buffer used below.
        const QByteArray texts[] = {"",         "#0P90 #5P120 ",  "a\r\nb\rc\n\rd\n",
                                    "\r\n\r\n", "x\xA0\x80\xFFy", QByteArray(100, 'x') + "\nshort"};
        // Gathers all that the text box calls answer, statuses included, for the lines from -1 to
        // n, so one index is out of range at each end. The text is kept as hex so that a
        // difference in any byte shows.
        const auto answers = [this] {
            QStringList out;
            int n = -1;
            out << QString::number(GetNumTextBoxLines(panel, PANEL_CODEBOX, &n))
                << QString::number(n);
            for (int i = -1; i <= n; ++i) {
                int length = -1;
                char buffer[100] = {};
                const int st = GetTextBoxLineLength(panel, PANEL_CODEBOX, i, &length);
                const int got = GetTextBoxLine(panel, PANEL_CODEBOX, i, buffer, sizeof buffer);
                out << QStringLiteral("%1 %2 %3 %4")
                           .arg(st)
                           .arg(length)
                           .arg(got)
                           .arg(QString::fromLatin1(QByteArray(buffer).toHex()));
            }
            return out;
        };
        for (const QByteArray& text : texts) {
            QStringList inside;
            // Inside dispatch() the text has been set but has not reached the box yet, so the
            // first answers come from the waiting text and those after it from the box. The two
            // lists must be equal.
            rte::dispatch([&] {
                ResetTextBox(panel, PANEL_CODEBOX, text.constData());
                inside = answers();
            });
            QCOMPARE(inside, answers());
        }

        auto* box = qobject_cast<QPlainTextEdit*>(rte::controlWidget(panel, PANEL_CODEBOX));
        QString behind;
        // The handler reads the widget directly and not through GetTextBoxLine(), which would
        // answer correctly even if the box were still out of date behind the popup.
        rte::setPopupHandler([&](const QString&, const QString&) { behind = box->toPlainText(); });
        rte::dispatch([this] {
            ResetTextBox(panel, PANEL_CODEBOX, "#R07");
            MessagePopup("title", "message");
        });
        // The handler refers to variables of this test, so it is taken off before they go.
        rte::setPopupHandler(nullptr);
        QCOMPARE(behind, QStringLiteral("#R07"));
    }

    // The box is given the same text again only as the box already holds
    // it: once the operator has changed it, the text comes back whole.
    void textBoxSameTextAgain() {
        auto* box = qobject_cast<QPlainTextEdit*>(rte::controlWidget(panel, PANEL_CODEBOX));
        // The text is set through dispatch() because it is inside a callback that setting it is
        // put off, and so there that a repeated text could be passed over.
        const auto reset = [this](const char* text) {
            rte::dispatch([&] { ResetTextBox(panel, PANEL_CODEBOX, text); });
        };
        reset("#R05");
        reset("#R05");
        QCOMPARE(box->toPlainText(), QStringLiteral("#R05"));
        // The box is changed directly, without the engine's calls. Comparing the new text just
        // with the last one set would find them equal and leave the "9" standing.
        box->moveCursor(QTextCursor::End);
        box->insertPlainText("9"); // as the operator types
        QCOMPARE(box->toPlainText(), QStringLiteral("#R059"));
        reset("#R05");
        QCOMPARE(box->toPlainText(), QStringLiteral("#R05"));
        // The same case with an empty text, where a mere "nothing to show" test could skip the
        // reset and leave the typed "x".
        reset("");
        box->insertPlainText("x");
        reset("");
        QCOMPARE(box->toPlainText(), QString());
    }

    // The label beside 保存 draws each text from a picture kept for it,
    // as the label itself draws it: the picture of each text, and of each
    // look, is its own.
    void savedLabelPicturesFollowText() {
        auto* label = qobject_cast<QLabel*>(rte::controlWidget(panel, PANEL_SAVETARGET));
        QVERIFY(label);
        // Text::verbatim() sets the words as they stand. Handling the events lets the label paint
        // once in its usual way before its picture is taken for comparison.
        const auto shown = [&](const char* text) {
            SetCtrlVal(panel, PANEL_SAVETARGET, Text::verbatim(text));
            QCoreApplication::processEvents(); // drawn, and its picture taken
            return label->grab().toImage();
        };
        const QImage nine = shown("→ 步骤 9");
        const QImage ten = shown("→ 步骤 10");
        QVERIFY(nine != ten);
        // Going back to a text shown before must give that text's picture, not the one used last.
        QCOMPARE(shown("→ 步骤 9"), nine);
        QCOMPARE(shown("→ 步骤 10"), ten);
        // The disabled look is drawn differently from the same words, so a picture found by text
        // alone would be wrong here, and wrong again once the label is enabled.
        label->setEnabled(false);
        const QImage dimmed = shown("→ 步骤 9");
        QVERIFY(dimmed != nine);
        QCOMPARE(shown("→ 步骤 9"), dimmed);
        label->setEnabled(true);
        QCOMPARE(shown("→ 步骤 9"), nine);
        QPalette palette = label->palette();
        // A new colour changes the look while text and enabled state stay the same, so the earlier
        // picture must not be used for it.
        palette.setColor(QPalette::WindowText, Qt::red);
        label->setPalette(palette);
        QVERIFY(shown("→ 步骤 9") != nine);
    }

    void listChecksOneAtATime() {
        auto* list = static_cast<QListWidget*>(rte::controlWidget(panel, PANEL_STEPLIST));
        int checked = 0;
        QCOMPARE(CheckListItem(panel, PANEL_STEPLIST, 6, 1), 0);
        IsListItemChecked(panel, PANEL_STEPLIST, 6, &checked);
        QCOMPARE(checked, 1);
        IsListItemChecked(panel, PANEL_STEPLIST, 0, &checked);
        QCOMPARE(checked, 0);
        // The result tells the cases apart: -3 means the call failed, -2 that it succeeded without
        // writing, -1 that no item is checked, and 0 or more is the checked row.
        const auto first = [&] {
            int item = -2;
            return GetFirstCheckedItem(panel, PANEL_STEPLIST, &item) == 0 ? item : -3;
        };
        QCOMPARE(first(), 6);
        // The operator checking another item moves the mark too.
        list->item(9)->setCheckState(Qt::Checked);
        IsListItemChecked(panel, PANEL_STEPLIST, 6, &checked);
        QCOMPARE(checked, 0);
        QCOMPARE(first(), 9);
        // Rows coming and going move the checked row with them.
        list->insertItem(0, QStringLiteral("new"));
        // The new row at the top pushes the checked item from 9 to 10. The mark belongs to the
        // item and not to a row number remembered earlier.
        QCOMPARE(first(), 10);
        // takeItem() hands the item over to the caller, who then has to delete it.
        delete list->takeItem(0);
        QCOMPARE(first(), 9);
        // And may remove the last mark, leaving none.
        list->item(9)->setCheckState(Qt::Unchecked);
        // All twenty rows are asked one by one, so the answer doesn't rest on
        // GetFirstCheckedItem() alone.
        for (int i = 0; i < 20; ++i) {
            IsListItemChecked(panel, PANEL_STEPLIST, i, &checked);
            QCOMPARE(checked, 0);
        }
        QCOMPARE(first(), -1);
        // The index is the current row and has nothing to do with the check marks: it can be set
        // to 12 while no item is checked.
        QCOMPARE(SetCtrlIndex(panel, PANEL_STEPLIST, 12), 0);
        int index = -1;
        GetCtrlIndex(panel, PANEL_STEPLIST, &index);
        QCOMPARE(index, 12);
    }

    void timerTicksOnlyWhileEnabled() {
        // Firing a disabled timer is no error, but it calls nothing.
        QCOMPARE(rte::fireTimer(panel, PANEL_TIMER1), 0);
        QCOMPARE(countOf(PANEL_TIMER1, EVENT_TIMER_TICK), 0);
        // The interval is in seconds, so 0.01 means a tick about every 10 ms.
        QCOMPARE(SetCtrlAttribute(panel, PANEL_TIMER1, ATTR_INTERVAL, 0.01), 0);
        QCOMPARE(SetCtrlAttribute(panel, PANEL_TIMER1, ATTR_ENABLED, 1), 0);
        QTRY_VERIFY(countOf(PANEL_TIMER1, EVENT_TIMER_TICK) >= 3);
        SetCtrlAttribute(panel, PANEL_TIMER1, ATTR_ENABLED, 0);
        // Taken after the timer is switched off, so the ticks that came before don't matter for
        // the comparison.
        const int ticks = countOf(PANEL_TIMER1, EVENT_TIMER_TICK);
        QTest::qWait(50); // five intervals in which no tick may come
        QCOMPARE(countOf(PANEL_TIMER1, EVENT_TIMER_TICK), ticks);
        double interval = 0;
        GetCtrlAttribute(panel, PANEL_TIMER1, ATTR_INTERVAL, &interval);
        QCOMPARE(interval, 0.01);
    }

    // Ticks that fell due while the event loop was held up come as one tick,
    // and the timer goes on ticking after it.
    void lateTicksComeAsOne() {
        SetCtrlAttribute(panel, PANEL_TIMER1, ATTR_INTERVAL, 0.01);
        SetCtrlAttribute(panel, PANEL_TIMER1, ATTR_ENABLED, 1);
        QTRY_VERIFY(countOf(PANEL_TIMER1, EVENT_TIMER_TICK) >= 1);
        // Ticks so far. After the pause at most one more is allowed, however many intervals went
        // by.
        const int before = countOf(PANEL_TIMER1, EVENT_TIMER_TICK);
        QThread::msleep(200); // twenty intervals with no event loop
        QCoreApplication::processEvents();
        QVERIFY(countOf(PANEL_TIMER1, EVENT_TIMER_TICK) - before <= 1);
        // Three further ticks show that the timer is still running and hasn't stopped at the late
        // one.
        QTRY_VERIFY(countOf(PANEL_TIMER1, EVENT_TIMER_TICK) >= before + 3);
    }

    // A tick that falls due while a popup is open inside a callback is
    // skipped, so no callback ever runs inside another; ticks resume after.
    void noCallbackInsideAPopup() {
        // The callbacks below are plain functions and can't capture anything, so they share their
        // state through statics, set afresh at the start of the test.
        static int depth, maxDepth, ticks, thePanel, ticksDuringPopup;
        depth = maxDepth = ticks = 0;
        // Stays -1 if the callback doesn't get past its popup, which differs from the 0 expected
        // when no tick came meanwhile.
        ticksDuringPopup = -1;
        struct Cb {
            static int go(int, int, int event, void*, int, int) {
                // The button also reports other events for one click, such as the left click, and
                // the popup must open once.
                if (event != EVENT_COMMIT)
                    return 0;
                ++depth;
                // The timer starts with 5 ms while the popup stays open for 100 ms, so about
                // twenty ticks fall due in that time.
                SetCtrlAttribute(thePanel, PANEL_TIMER2, ATTR_INTERVAL, 0.005);
                SetCtrlAttribute(thePanel, PANEL_TIMER2, ATTR_ENABLED, 1);
                // Set up before the popup because MessagePopup() returns only when the popup is
                // closed; the popup's own event loop runs this timer.
                QTimer::singleShot(100, [] { QApplication::activeModalWidget()->close(); });
                MessagePopup("t", "m");
                // Read after the popup has closed but still inside the callback, so ticks that
                // come after the callback aren't counted.
                ticksDuringPopup = ticks;
                --depth;
                return 0;
            }
            static int tick(int, int, int event, void*, int, int) {
                if (event == EVENT_TIMER_TICK) {
                    // depth is 1 while the button's callback runs, so a tick inside it would give
                    // 2; a tick by itself gives 1.
                    maxDepth = std::max(maxDepth, depth + 1);
                    ++ticks;
                }
                return 0;
            }
        };
        // The panel made by init() calls the recorder, so it is discarded and the form loaded
        // again after the new table is registered.
        DiscardPanel(panel);
        auto table = recorderTable();
        for (auto& e : table) {
            // The name is wrapped in a QByteArray to compare its letters; comparing the pointers
            // would not do.
            if (QByteArray(e.name) == "GOCBK")
                e.function = Cb::go;
            if (QByteArray(e.name) == "Timer2CBK")
                e.function = Cb::tick;
        }
        RegisterCallbacks(table.data(), static_cast<int>(table.size()));
        panel = thePanel = LoadPanel(0, KESTRAP_FORM, PANEL);
        DisplayPanel(panel);
        SetCtrlAttribute(panel, PANEL_GO, ATTR_DIMMED, 0);
        QTest::mouseClick(rte::controlWidget(panel, PANEL_GO), Qt::LeftButton);
        // The click has run its callback to the end by now, popup included, so the number is
        // final.
        QCOMPARE(ticksDuringPopup, 0);
        QTRY_VERIFY(ticks >= 2);
        QCOMPARE(maxDepth, 1);
    }

    void fileWriteIsAtomic() {
        QVERIFY(MakeDir("CODE") == 0);
        const QByteArray path = QByteArray("CODE") + kPathSeparator + "03.pavre";
        int h = OpenFile(path.constData(), VAL_WRITE_ONLY, VAL_TRUNCATE, VAL_ASCII);
        QVERIFY(h > 0);
        QCOMPARE(WriteFile(h, "#0090#1090#2090#3090#4090#5090", 30), 30);
        QCOMPARE(CloseFile(h), 0);
        // Opened to truncate, yet the old contents can still be read below: what is written
        // replaces the file only when it is closed.
        h = OpenFile(path.constData(), VAL_WRITE_ONLY, VAL_TRUNCATE, VAL_ASCII);
        QCOMPARE(WriteFile(h, "#R01", 4), 4);
        QFile file(QString::fromLocal8Bit(path));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("#0090#1090#2090#3090#4090#5090")); // not yet replaced
        file.close();
        QCOMPARE(CloseFile(h), 0);
        // Opened anew by name, because a file object kept open across the replacement could go on
        // reading the old file.
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("#R01"));
    }

    void fileFailures() {
        QCOMPARE(OpenFile("missing.pavre", VAL_READ_ONLY, VAL_OPEN_AS_IS, VAL_ASCII),
                 int(RTE_ERR_NO_SUCH_FILE));
        // A failed open for reading must not leave an empty file behind.
        QVERIFY(!QFile::exists("missing.pavre"));
        QVERIFY(QString::fromUtf8(GetFileErrorText()).size() > 0);
        // A missing folder on the way gives the same status as a missing file, even when writing.
        QCOMPARE(OpenFile("nofolder/x.pavre", VAL_WRITE_ONLY, VAL_TRUNCATE, VAL_ASCII),
                 int(RTE_ERR_NO_SUCH_FILE));
        // An ordinary file now has the name that is next wanted as a folder, first to be made and
        // then as part of a path.
        QFile blocker("CODEFILE");
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QCOMPARE(MakeDir("CODEFILE"), int(RTE_ERR_FILE_IO));
        // A folder on the path that is a file is a refusal, not a missing file,
        // where the system tells the two apart.
        QCOMPARE(OpenFile("CODEFILE/00.pavre", VAL_READ_ONLY, VAL_OPEN_AS_IS, VAL_BINARY),
                 int(fixture::fileOnPathRefused() ? RTE_ERR_FILE_IO : RTE_ERR_NO_SUCH_FILE));
    }

    // What a path names, looked at without opening it.
    void fileKinds_data() {
        QTest::addColumn<QString>("as");
        QTest::addColumn<int>("kind");
        QTest::newRow("a file") << "file" << int(FILE_KIND_REGULAR);
        QTest::newRow("a link to a file") << "link" << int(FILE_KIND_REGULAR);
        QTest::newRow("a folder") << "folder" << int(FILE_KIND_FOLDER);
        QTest::newRow("a FIFO with no writer") << "fifo" << int(FILE_KIND_OTHER);
        QTest::newRow("a link to /dev/zero") << "zero" << int(FILE_KIND_OTHER);
        QTest::newRow("a dangling link") << "dangling" << int(FILE_KIND_NONE);
        QTest::newRow("nothing") << "nothing" << int(FILE_KIND_NONE);
    }
    void fileKinds() {
        QFETCH(QString, as);
        QFETCH(int, kind);
        // All rows use the same name, so whatever a row makes has to be removed at the end for the
        // next one.
        const QByteArray path = "thing";
        if (as == "file") {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
        } else if (as == "link") {
            // The link needs something real to point to. The object goes out of scope with this
            // branch, which closes the file.
            QFile f("plain");
            QVERIFY(f.open(QIODevice::WriteOnly));
            QString why;
            if (!fixture::makeSymlink("plain", path, &why))
                QSKIP(qPrintable(why));
        } else if (as == "folder") {
            QVERIFY(QDir().mkdir(path));
        } else if (as == "fifo") {
            QString why;
            if (!fixture::makeFifo(path, &why))
                QSKIP(qPrintable(why));
        } else if (as != "nothing") {
            QString why;
            // "gone" is not created anywhere, so a link to it dangles. Such a link counts as
            // nothing there, not as a file of another kind.
            if (!fixture::makeSymlink(as == "zero" ? "/dev/zero" : "gone", path, &why))
                QSKIP(qPrintable(why));
        }
        QCOMPARE(GetFileKind(path.constData()), kind); // would hang here on opening the FIFO
        // The row may have made a file, a link, a FIFO or a folder. Both removals are tried, and
        // the one that doesn't fit simply fails; a link is removed, not what it points to.
        QFile::remove(path);
        QDir().rmdir(path);
        QFile::remove("plain");
    }

    // The working folder: a refused change says why and leaves it as it was.
    void workingFolder() {
        char here[4096] = "";
        QCOMPARE(GetDir(here, sizeof here), 0);
        QCOMPARE(QDir::fromNativeSeparators(QString::fromLocal8Bit(here)), QDir::currentPath());
        // The status tells that the change was refused, the error text says why, and the folder
        // must be the same as before.
        QCOMPARE(SetDir("no such folder"), int(RTE_ERR_FILE_IO));
        QCOMPARE(QString::fromUtf8(GetFileErrorText()),
                 QStringLiteral("No such file or directory"));
        const QString hereNow = QDir::fromNativeSeparators(QString::fromLocal8Bit(here));
        QCOMPARE(QDir::currentPath(), hereNow);
        QVERIFY(QDir().mkdir("inner"));
        QCOMPARE(SetDir("inner"), 0);
        QCOMPARE(QDir::currentPath(), hereNow + "/inner");
        // Goes back by the full path read at the start. The inner folder is then no longer the
        // working folder and can be removed.
        QCOMPARE(SetDir(here), 0);
        QVERIFY(QDir().rmdir("inner"));
        QCOMPARE(IsRootDir("/"), 1);
        // Not spelled like the root but leading to it, so the path has to be resolved and not just
        // compared with "/".
        QCOMPARE(IsRootDir("/tmp/.."), 1);
        QCOMPARE(IsRootDir(here), 0);
        // Two bytes would hold just "/" and its closing zero, and the check above has shown that
        // this folder is not the root.
        char small[2];
        QCOMPARE(GetDir(small, sizeof small), int(RTE_ERR_BUFFER_TOO_SMALL));
    }

    void readLine_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("max");
        QTest::addColumn<int>("result");
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<int>("secondResult");
        // A last line without a line feed still counts; the end of the file is reported by the
        // read after it.
        QTest::newRow("one line") << QByteArray("#R05") << int(VAL_ASCII) << 90 << 4
                                  << QByteArray("#R05") << int(RTE_ERR_EOF);
        QTest::newRow("line feed")
            << QByteArray("abc\ndef") << int(VAL_ASCII) << 90 << 3 << QByteArray("abc") << 3;
        // In text mode the carriage return before a line feed belongs to the line end. The next
        // row reads the same bytes as binary, where it stays in the line and makes 4 characters
        // out of 3.
        QTest::newRow("CR LF text")
            << QByteArray("abc\r\nd") << int(VAL_ASCII) << 90 << 3 << QByteArray("abc") << 1;
        QTest::newRow("CR LF binary")
            << QByteArray("abc\r\nd") << int(VAL_BINARY) << 90 << 4 << QByteArray("abc\r") << 1;
        // Of the 95 characters 90 are kept. The other 5 are passed over with the line feed, so the
        // second read gives "yz" and not the rest of the first line.
        QTest::newRow("long line cut") << QByteArray(95, 'x') + "\nyz" << int(VAL_ASCII) << 90 << 90
                                       << QByteArray(90, 'x') << 2;
        QTest::newRow("empty file") << QByteArray() << int(VAL_ASCII) << 90 << int(RTE_ERR_EOF)
                                    << QByteArray() << int(RTE_ERR_EOF);
        // An empty line gives 0, which differs from the status for the end of the file.
        QTest::newRow("empty line")
            << QByteArray("\n") << int(VAL_ASCII) << 90 << 0 << QByteArray() << int(RTE_ERR_EOF);
        QTest::newRow("line of exactly the maximum")
            << QByteArray(90, 'x') + "\nyz" << int(VAL_ASCII) << 90 << 90 << QByteArray(90, 'x')
            << 2;
        // The maximum is reached before the line end. Both its bytes are passed over, so the next
        // read starts at "yz".
        QTest::newRow("CR LF just past the maximum")
            << QByteArray(90, 'x') + "\r\nyz" << int(VAL_ASCII) << 90 << 90 << QByteArray(90, 'x')
            << 2;
        // The carriage return is the 90th character and still fits, but it belongs to the line end
        // and is dropped, which leaves 89.
        QTest::newRow("CR LF right at the maximum")
            << QByteArray(89, 'x') + "\r\nyz" << int(VAL_ASCII) << 90 << 89 << QByteArray(89, 'x')
            << 2;
        // After the 4 characters kept, 1,996 more have to be passed over before the line feed is
        // found.
        QTest::newRow("cut line, then its line feed far on")
            << QByteArray(2000, 'x') + "\nyz" << int(VAL_BINARY) << 4 << 4 << QByteArray("xxxx")
            << 2;
        // The length is given because the literal holds a zero byte. The result counts a, the zero
        // and b, that is 3, while the comparison as a C string ends after "a".
        QTest::newRow("zero bytes are stored and counted")
            << QByteArray("a\0b\nc", 5) << int(VAL_BINARY) << 90 << 3 << QByteArray("a") << 1;
        // With a maximum of 0 nothing is stored but the closing zero, and the second read also
        // gives 0, not the end of the file.
        QTest::newRow("nothing wanted")
            << QByteArray("abc\nd") << int(VAL_BINARY) << 0 << 0 << QByteArray() << 0;
    }
    void readLine() {
        QFETCH(QByteArray, content);
        QFETCH(int, type);
        QFETCH(int, max);
        QFETCH(int, result);
        QFETCH(QByteArray, line);
        QFETCH(int, secondResult);
        QFile f("line.txt");
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
        f.close();
        const int h = OpenFile("line.txt", VAL_READ_ONLY, VAL_OPEN_AS_IS, type);
        QVERIFY(h > 0);
        char buf[100];
        // Filled with 'k' so that a missing closing zero shows: the comparison below would then
        // run on into the filling. The rows at the end of a file need that zero too.
        std::memset(buf, 'k', sizeof buf);
        QCOMPARE(ReadLine(h, buf, max), result);
        QCOMPARE(QByteArray(buf), line);
        QCOMPARE(ReadLine(h, buf, max), secondResult);
        QCOMPARE(CloseFile(h), 0);
    }

    // A line is read from a file that goes on for ever, or for gigabytes,
    // by reading what the line can hold and no more: the 2 GiB file here is
    // sparse, so the figure is the bytes the program asked the system for.
    void readLineReadsOnlyTheLine() {
        const QByteArray name = "huge.pavre";
        {
            QFile f(QString::fromLatin1(name));
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write("#0P90 ");
            // Grows the file to 2,147,483,648 bytes without writing them. The added part reads as
            // zeros, so no line feed ends the line.
            QVERIFY(f.resize(qint64(2) << 30));
        }
        const int h = OpenFile(name.constData(), VAL_READ_ONLY, VAL_OPEN_AS_IS, VAL_BINARY);
        QVERIFY(h > 0);
        const qint64 before = bytesReadByThisThread();
        // Without the counter the test has nothing to measure, so it is skipped.
        if (before < 0)
            QSKIP("the system does not count a thread's reads here");
        char buf[91];
        // The 6 characters written are followed by 84 zero bytes, which count like others, so the
        // maximum of 90 is reached. As a C string the buffer still ends after "#0P90 ".
        QCOMPARE(ReadLine(h, buf, 90), 90);
        const qint64 read = bytesReadByThisThread() - before;
        QCOMPARE(QByteArray(buf), QByteArray("#0P90 "));
        QCOMPARE(CloseFile(h), 0);
        // 91 bytes of the file, and the first look at the counter itself.
        QVERIFY2(read < 1024, qPrintable(QString::number(read)));
    }

    // What is not a regular file is refused before it can wait or stream:
    // a FIFO with no writer, a link to a device that never ends, a folder.
    void onlyRegularFilesOpen_data() {
        QTest::addColumn<QString>("what");
        QTest::addColumn<int>("mode");
        QTest::newRow("FIFO") << "fifo" << int(VAL_READ_ONLY);
        QTest::newRow("FIFO, read and write") << "fifo" << int(VAL_READ_WRITE);
        QTest::newRow("link to /dev/zero") << "zero" << int(VAL_READ_ONLY);
        QTest::newRow("a device") << "/dev/null" << int(VAL_READ_ONLY);
        QTest::newRow("folder") << "folder" << int(VAL_READ_ONLY);
    }
    void onlyRegularFilesOpen() {
        QFETCH(QString, what);
        QFETCH(int, mode);
        // For "/dev/null" none of the branches below applies, and the name itself is the path.
        QByteArray path = what.toLocal8Bit();
        QDir().mkpath("special");
        if (what == "fifo") {
            path = "special/fifo";
            // Two rows use a FIFO, so the one from the earlier row is removed before a new one is
            // made.
            QFile::remove(QString::fromLatin1(path));
            QString why;
            if (!fixture::makeFifo(path, &why))
                QSKIP(qPrintable(why));
        } else if (what == "zero") {
            path = "special/zero";
            QFile::remove(QString::fromLatin1(path));
            QString why;
            if (!fixture::makeSymlink("/dev/zero", path, &why))
                QSKIP(qPrintable(why));
        } else if (what == "folder") {
            path = "special";
        }
        QCOMPARE(OpenFile(path.constData(), mode, VAL_OPEN_AS_IS, VAL_BINARY),
                 int(RTE_ERR_NOT_REGULAR_FILE));
        QVERIFY2(QByteArray(GetFileErrorText()).contains("not a regular file"), GetFileErrorText());
        if (what == "fifo") // not held open: a writer still finds no reader
            QVERIFY(fixture::fifoUnread(path));
    }

    // Replacing a file that is a link replaces the link: the file it names
    // is neither written nor created, and no temporary file is left.
    void replacingALinkReplacesTheLink_data() {
        QTest::addColumn<bool>("dangling");
        QTest::addColumn<bool>("readOnlyTarget");
        QTest::newRow("link to a file outside") << false << false;
        QTest::newRow("link to a read-only file") << false << true;
        QTest::newRow("dangling link") << true << false;
    }
    void replacingALinkReplacesTheLink() {
        QFETCH(bool, dangling);
        QFETCH(bool, readOnlyTarget);
        // Starts from nothing in each row, so that a victim file or a replaced link from an
        // earlier row can't decide the result.
        QDir("links").removeRecursively();
        QVERIFY(QDir().mkpath("links/outside") && QDir().mkpath("links/CODE"));
        const QString victim = QDir::current().filePath("links/outside/victim.txt");
        if (!dangling) {
            QFile f(victim);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("precious");
            f.close();
            if (readOnlyTarget)
                QVERIFY(f.setPermissions(QFile::ReadOwner));
        }
        // The target is relative to the folder of the link, so from links/CODE it leads to
        // links/outside/victim.txt. In the dangling row that file is simply not made.
        QVERIFY(QFile::link("../outside/victim.txt", "links/CODE/00.pavre"));

        const int h = OpenFile("links/CODE/00.pavre", VAL_WRITE_ONLY, VAL_TRUNCATE, VAL_ASCII);
        // Must succeed in the read-only row too: the target is not opened for writing, so its
        // permissions don't stand in the way.
        QVERIFY2(h > 0, GetFileErrorText());
        QCOMPARE(WriteFile(h, "#R01", 4), 4);
        QCOMPARE(CloseFile(h), 0);

        const QFileInfo step("links/CODE/00.pavre");
        QVERIFY(!step.isSymLink());
        QVERIFY(step.isFile());
        QFile saved(step.filePath());
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), QByteArray("#R01"));
        // Hidden entries are listed as well, so a temporary file left behind would show up
        // whatever its name.
        QCOMPARE(
            QDir("links/CODE").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{"00.pavre"});
        if (dangling) {
            QVERIFY(!QFileInfo::exists(victim));
        } else {
            QFile kept(victim);
            QVERIFY(kept.open(QIODevice::ReadOnly));
            QCOMPARE(kept.readAll(), QByteArray("precious"));
            // The permissions of the file behind the link must be as the test left them: writable
            // unless the row made it read-only.
            QCOMPARE(bool(kept.permissions() & QFile::WriteOwner), !readOnlyTarget);
        }
    }

    // A write that is still going on in another program is left alone by
    // the clean-up; once that program is gone without finishing, its
    // temporary file is removed and the old contents stay.
    void interruptedWrites() {
        QVERIFY(MakeDir("CODE") == 0);
        const QByteArray path = QByteArray("CODE") + kPathSeparator + "05.pavre";
        QFile old(QString::fromLocal8Bit(path));
        QVERIFY(old.open(QIODevice::WriteOnly | QIODevice::Truncate));
        old.write("#R02");
        old.close();
        // Matches the name anywhere in an entry, hidden ones included, so it finds both the file
        // itself and the temporary files named after it.
        const auto entries = [] {
            return QDir("CODE")
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                .filter("05.pavre");
        };

        QProcess writer;
        writer.start(INTERRUPTED_WRITE_EXE, {QString::fromLocal8Bit(path), "#R03", "hold"});
        // The helper says "writing" once its write is under way. Waiting for this makes sure that
        // the temporary file exists before it is looked for.
        QVERIFY(writer.waitForReadyRead(10000));
        QCOMPARE(writer.readLine().trimmed(), QByteArray("writing"));
        QCOMPARE(entries().size(), 2);
        // The return value is the number of files removed: 0 here, since the writer is still
        // alive, and 1 further down, once its owner is dead.
        QCOMPARE(RemoveInterruptedWrites(path.constData()), 0);
        // Closing its input lets the helper finish its write. That it ends well and leaves one
        // entry shows that the clean-up took nothing from it.
        writer.closeWriteChannel();
        QVERIFY(writer.waitForFinished(10000));
        QCOMPARE(writer.exitCode(), 0);
        QCOMPARE(entries(), QStringList{"05.pavre"});

        QProcess killed;
        killed.start(INTERRUPTED_WRITE_EXE, {QString::fromLocal8Bit(path), "#R04", "kill"});
        QVERIFY(killed.waitForFinished(10000));
        // Makes sure that the helper really died in the middle and did not end in the ordinary
        // way.
        QCOMPARE(killed.exitStatus(), QProcess::CrashExit);
        const QStringList left = entries();
        QCOMPARE(left.size(), 2);
        // The temporary file is named after the file being saved, followed by ".saving-" and six
        // letters or digits. A file named otherwise would not pass here.
        QVERIFY2(left.filter(QRegularExpression("^05\\.pavre\\.saving-[A-Za-z0-9]{6}$")).size() ==
                     1,
                 qPrintable(left.join(' ')));
        QCOMPARE(RemoveInterruptedWrites(path.constData()), 1);
        QCOMPARE(entries(), QStringList{"05.pavre"});
        QVERIFY(old.open(QIODevice::ReadOnly));
        // "#R03" comes from the first helper, which finished. The "#R04" of the killed one has not
        // reached the file.
        QCOMPARE(old.readAll(), QByteArray("#R03"));
    }

    // The user's settings file: every value comes back byte for byte, and
    // where it is UTF-8 text the toolkit's own settings store reads our file
    // alike, and we read what it writes.
    void settingsText_data() {
        QTest::addColumn<QByteArray>("value");
        QTest::newRow("a path") << QByteArray("/home/li/robot arm");
        QTest::newRow("Chinese") << QByteArray("/home/李/机械臂");
        QTest::newRow("spaces at both ends") << QByteArray("  a b  ");
        QTest::newRow("quotes and backslashes") << QByteArray("say \"hi\" C:\\arm\\");
        QTest::newRow("; , =") << QByteArray("a,b;c=d");
        // The literal is split because a hex escape takes in all the hex digits after it: "\x01a"
        // would be a single escape.
        QTest::newRow("control characters") << QByteArray("x\x01"
                                                          "a\tb\nc\x7f"
                                                          "1");
        // Here the hex digits belong to the value. If a byte is written as a hex escape, the
        // reader must not take "ab" as part of it.
        QTest::newRow("not UTF-8, then hex digits") << QByteArray("arm\xff"
                                                                  "ab\xfe"
                                                                  "9");
        QTest::newRow("a cut UTF-8 character") << QByteArray("\xe6\x9c");
        // QSettings gives a leading @ a meaning of its own, so a plain text that starts with one
        // has to be marked as such in the file.
        QTest::newRow("a leading @") << QByteArray("@ByteArray(x)");
        QTest::newRow("empty") << QByteArray();
    }
    void settingsText() {
        QFETCH(QByteArray, value);
        // The keys cover one with a group, one without, and one with a space and a percent sign,
        // which have to be escaped in the file.
        const rte::ini::Values values{
            {"programs/recent1", value.toStdString()}, {"top", "t"}, {"b c/k%ey", "v"}};
        const std::string text = rte::ini::write(values);
        QCOMPARE(rte::ini::read(text), values);
        // Decoding and encoding again changes bytes that are not UTF-8, which is how such values
        // are recognised. For these the round trip above is the whole test.
        if (QString::fromUtf8(value).toUtf8() != value)
            return; // the toolkit's store would read characters, not bytes
        QFile ours("ours.ini");
        QVERIFY(ours.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ours.write(text.data(), static_cast<qint64>(text.size()));
        ours.close();
        {
            // The block ends the settings object before the file is removed.
            QSettings toolkit("ours.ini", QSettings::IniFormat);
            QCOMPARE(toolkit.value("programs/recent1").toString().toUtf8(), value);
            QCOMPARE(toolkit.value("top").toString(), QStringLiteral("t"));
            QCOMPARE(toolkit.value("b c/k%ey").toString(), QStringLiteral("v"));
        }
        // QSettings keeps the keys of a file that already exists, so it has to start without one.
        QFile::remove("theirs.ini");
        {
            // The object is destroyed at the end of the block, which writes its values to the file
            // that is read next.
            QSettings toolkit("theirs.ini", QSettings::IniFormat);
            for (const auto& [key, v] : values)
                toolkit.setValue(QString::fromStdString(key), QString::fromStdString(v));
        }
        QFile theirs("theirs.ini");
        QVERIFY(theirs.open(QIODevice::ReadOnly));
        QCOMPARE(rte::ini::read(theirs.readAll().toStdString()), values);
        QFile::remove("ours.ini");
        QFile::remove("theirs.ini");
    }

    // What a callback writes goes to the device in one piece when the
    // callback returns, before anything else runs: before a message it
    // shows, and before the port it closes is gone. Bytes written to go now
    // take what the callback held before them along at once.
    void callbackBytesGoTogether_data() {
        QTest::addColumn<QString>("then");
        QTest::newRow("returns") << "returns";
        QTest::newRow("shows a message") << "message";
        QTest::newRow("closes the port") << "close";
        QTest::newRow("ends with bytes sent now") << "now";
    }
    void callbackBytesGoTogether() {
        QFETCH(QString, then);
        const QByteArray bytes = "#0090#1090#2090#3090#4090#5090";
        fixture::Board board;
        QVERIFY(board.create());
        QCOMPARE(OpenComConfig(board.port, "", 9600, PARITY_NONE, 8, 1, 512, 512), 0);
        QByteArray atMessage;
        // A value the board would not send, so it shows if the read inside the callback was not
        // reached.
        QByteArray inside = "unread";
        rte::setPopupHandler([&](const QString&, const QString&) { atMessage = board.readAll(); });
        rte::dispatch([&] {
            // In the "now" row 25 bytes are written one by one and held back, and the last 5 go
            // through ComWrtNow(), which must send all 30 in order.
            const int held = then == "now" ? 25 : 30;
            for (char c : bytes.left(held))
                QCOMPARE(ComWrtByte(board.port, c), 1);
            if (then == "now")
                QCOMPARE(ComWrtNow(board.port, bytes.constData() + held, 5), 5);
            // Looks from the device's side while the callback is still running: nothing may have
            // arrived yet, except in the "now" row.
            inside = board.readAll(50);
            if (then == "message")
                MessagePopup("title", "message");
            if (then == "close")
                CloseCom(board.port);
        });
        rte::setPopupHandler(nullptr);
        QCOMPARE(inside, then == "now" ? bytes : QByteArray());
        const QByteArray after = board.readAll();
        // In the message row the bytes must have been there when the popup came, otherwise after
        // the callback. In the "now" row nothing may be left, or bytes would have gone out twice.
        QCOMPARE(then == "message" ? atMessage : after, then == "now" ? QByteArray() : bytes);
        if (then != "close")
            CloseCom(board.port);
    }

    void serialRoundTrip() {
        fixture::Board board;
        QVERIFY(board.create());
        QCOMPARE(OpenComConfig(board.port, "", 9600, PARITY_NONE, 8, 1, 512, 512), 0);
        for (char c : QByteArray("#1234"))
            if (c)
                QCOMPARE(ComWrtByte(board.port, c), 1);
        // 0x1A3 is cut to its low byte, 0xA3, and still counts as one byte written.
        QCOMPARE(ComWrtByte(board.port, 0x1A3), 1); // only the low byte goes out
        QCOMPARE(board.read(6), QByteArray("#1234\xA3"));

        static int received = 0;
        // Set back by hand, as a static keeps its value from one run of the test to the next.
        received = 0;
        struct Rx {
            static void on(int, int mask, void*) { received += mask == LWRS_RXCHAR; }
        };
        QCOMPARE(InstallComCallback(board.port, LWRS_RXCHAR, 0, 0, Rx::on, nullptr), 0);
        board.pty.write(std::string(25, 'z'));
        // The callback is made from the event loop, so the test lets it run. The 25 bytes may come
        // in pieces, and so the queue length is waited for separately.
        QTRY_VERIFY(received > 0);
        QTRY_COMPARE(GetInQLen(board.port), 25);
        char buf[10] = {};
        QCOMPARE(ComRd(board.port, buf, 9), 9);
        // Reading takes bytes out of the queue: 25 less the 9 read leaves 16, which FlushInQ()
        // then throws away.
        QCOMPARE(GetInQLen(board.port), 16);
        QCOMPARE(FlushInQ(board.port), 0);
        QCOMPARE(GetInQLen(board.port), 0);
        // An empty mask and no function take the callback off again.
        QCOMPARE(InstallComCallback(board.port, 0, 0, 0, nullptr, nullptr), 0);
        QCOMPARE(CloseCom(board.port), 0);
        // Once closed, the port number is as unknown as one that was never opened, both for
        // writing and for closing a second time.
        QCOMPARE(ComWrtByte(board.port, '#'), int(RTE_ERR_BAD_PORT));
        QCOMPARE(CloseCom(board.port), int(RTE_ERR_BAD_PORT));
    }
};

// Supplies main() with a QApplication, which the widgets need. The moc output is included below
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(EngineTest)
#include "tst_engine.moc"
