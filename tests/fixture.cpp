/*
 * Starts and ends the panel for tests, drives it with mouse clicks and event-loop turns, reads its
 * controls back, and builds the step files and forms that tests feed it. The panel has to be
 * started first, because the control helpers go through panelHandle, and endPanelTest drops the
 * link before discarding it. The settings number and the popup list outlive a single call, so a
 * restart finds the earlier settings file and Popups knows whether to bring the collecting handler
 * back. Step files use relative paths, so they land in whatever folder WorkDir has made current.
 */
#include "fixture.h"

#include "app/startup.h"
#include "control/knobs.h"
#include "link/frame.h"
#include "panel/controls.h"
#include "panel/state.h"
#include "app/widgets/portselector.h"
#include "rte/rs232.h"
#include "rte/settings.h"
#include "rte/testing.h"
#include "rte/ui.h"
#include "app/widgets/widgets.h"
#include "steps/generate.h"

#include <QCoreApplication>
#include <QDial>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPoint>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <iterator>

namespace fixture {

namespace {
// What the toolkit keeps for the user (the file dialog's history) and what
// a program started by a test keeps go to a folder of this run's own: test
// programs running at once never read, write or wait on each other's files,
// and the user's own are never touched. Set before anything reads it.
struct OwnConfigFolder {
    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/kestrap-test-config-XXXXXX")};
    OwnConfigFolder() {
        if (!dir.isValid())
            qFatal("cannot make a settings folder: %s", qPrintable(dir.errorString()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path()));
    }
} ownConfigFolder;

QTemporaryDir& settingsFolder() {
    // Made at the first call and kept until the program exits, so the file one start leaves is
    // still there for a restart.
    static QTemporaryDir folder;
    return folder;
}
// Part of the settings file's name. startPanel raises it before starting, so the first start uses
// settings-1.ini; restartPanel leaves it alone and therefore opens the same file again.
int settingsRuns = 0;
} // namespace

QString settingsFile() {
    return settingsFolder().filePath(QStringLiteral("settings-%1.ini").arg(settingsRuns));
}

int restartPanel() {
    SetUserSettingsFile(settingsFile().toLocal8Bit().constData());
    // Named as the program names itself, so that its files (the
    // translations) are found by their names.
    SetProgramName("kestrap", "Kestrap");
    PanelOptions options;
    // A copy of a test program run from elsewhere (as an ordinary user, out
    // of a build folder that user cannot reach) has the form beside it.
    const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/Kestrap.uir");
    options.form = QFileInfo::exists(beside) ? QFile::encodeName(beside).toStdString() : KESTRAP_FORM;
    // The tests that want the board or the monitor start them themselves.
    options.board = false;
    options.monitor = false;
    if (StartPanel(options) < 0)
        qFatal("cannot load the panel: %s", LoadErrorText());
    return panelHandle;
}

int startPanel() {
    ++settingsRuns;
    return restartPanel();
}

void stopPanel() { EndPanel(); }

QWidget* widget(int control) { return rte::controlWidget(panelHandle, control); }

void runQueuedEvents() {
    // A zero-time call queued now runs after everything queued before it.
    bool reached = false;
    QTimer::singleShot(0, [&reached] { reached = true; });
    // The queued lambda writes to a local by reference, so this function must not return before it
    // has run. The pending timer also guarantees that the blocking wait wakes up.
    while (!reached)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

int linkState() { return intVal(PANEL_LINKLED); }

void pressLink() { QTest::mouseClick(widget(PANEL_LINK), Qt::LeftButton); }

void press(int control) { QTest::mouseClick(widget(control), Qt::LeftButton); }

PortSelector* selector() { return static_cast<PortSelector*>(widget(PANEL_COMPORT)); }

void settlePortList() {
    runQueuedEvents(); // the first paint, and the look it starts
    selector()->refresh();
}

// The list is refreshed first so that it is current when the value is set. A failed QCOMPARE
// leaves just this helper: the failure is recorded, but the calling test runs on.
void choosePort(int port) {
    selector()->refresh();
    QCOMPARE(SetCtrlVal(panelHandle, PANEL_COMPORT, port), 0);
}

void checkLinkLook(bool up) {
    struct Row {
        int control;
        const char* name;
        bool dimmedDown, dimmedUp;
    };
    // One of the two columns is compared, depending on the link. With up true, the port must read
    // 1 (dimmed) and the save button 0; with up false the two swap. The name serves only to tell
    // which row failed.
    static const Row rows[] = {
        {PANEL_ANGLE0, "knob 0", true, false},
        {PANEL_ANGLE1, "knob 1", true, false},
        {PANEL_ANGLE2, "knob 2", true, false},
        {PANEL_ANGLE3, "knob 3", true, false},
        {PANEL_ANGLE4, "knob 4", true, false},
        {PANEL_ANGLE5, "knob 5", true, false},
        {PANEL_ALLM, "centre all", true, false},
        {PANEL_CREAT, "generate", true, false},
        {PANEL_RUTREN, "return", true, false},
        {PANEL_SAVE, "save", true, false},
        {PANEL_STEP, "step", true, false},
        {PANEL_CODEBOX, "text box", true, false},
        {PANEL_GO, "GO", true, false},
        {PANEL_LINK, "link", false, false},
        {PANEL_PERIOD, "period", false, false},
        {PANEL_COMPORT, "port", false, true},
        {PANEL_PORTSET, "baud", false, true},
        {PANEL_STEPLIST, "steps", false, false},
        {PANEL_RETSTEP, "return step", false, false},
        {PANEL_QUIT, "quit", false, false},
    };
    for (const Row& r : rows)
        QVERIFY2(intAttr(r.control, ATTR_DIMMED) == ((up ? r.dimmedUp : r.dimmedDown) ? 1 : 0),
                 r.name);
    QCOMPARE(QString::fromUtf8(labelOf(PANEL_LINK)),
             up ? QStringLiteral("断开") : QStringLiteral("连接"));
    QCOMPARE(linkState(), up ? 1 : 0);
    QCOMPARE(intVal(PANEL_GOLED), 0);
    QCOMPARE(labelOf(PANEL_GO), QByteArray("__GO"));
    QCOMPARE(intAttr(PANEL_RUNTIMER, ATTR_ENABLED), 0);
}

// Pads the number to two digits: step 3 gives CODE/03.pavre.
QString stepPath(int step) { return QStringLiteral("CODE/%1.pavre").arg(step, 2, 10, QChar('0')); }

void writeStep(int step, const QByteArray& bytes) {
    QVERIFY(QDir().mkpath(QStringLiteral("CODE")));
    // The file is closed, and its buffer flushed, when f goes out of scope, so the bytes can be
    // read by the panel once this returns.
    QFile f(stepPath(step));
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

QList<int> checkedItems() {
    QList<int> items;
    for (int i = 0; i < STEP_COUNT; ++i) {
        int checked = 0;
        IsListItemChecked(panelHandle, PANEL_STEPLIST, i, &checked);
        if (checked)
            items.append(i);
    }
    return items;
}

int intVal(int control) {
    int v = -1;
    GetCtrlVal(panelHandle, control, &v);
    return v;
}

int intAttr(int control, int attribute) {
    int v = -1;
    GetCtrlAttribute(panelHandle, control, attribute, &v);
    return v;
}

QByteArray labelOf(int control) {
    // Zero-filled, so a call that writes nothing yields an empty label. The result ends at the
    // first null byte.
    char label[32] = {};
    GetCtrlAttribute(panelHandle, control, ATTR_LABEL_TEXT, label, sizeof label);
    return label;
}

QList<int> knobAngles() {
    QList<int> angles;
    for (const Channel& c : kChannels)
        angles << intVal(c.knob);
    return angles;
}

Knob* knob(int channel) { return static_cast<Knob*>(widget(kChannels[channel].knob)); }

// The share of the range is turned into an angle running from pi (left) down to 0 (right). For a
// range of 0 to 180, angle 45 is a share of 0.25, so a is three quarters of pi; with radius 100,
// reach 0.8 and the pivot at (100, 100) the point is (43, 43), up and to the left. The sine is
// subtracted because y grows downwards on screen.
QPoint knobPoint(const Knob* k, int angle, double reach) {
    const double pi = std::acos(-1.0);
    const double share = double(angle - k->minimum()) / (k->maximum() - k->minimum());
    const double a = pi - share * pi;
    const double r = k->radius() * reach;
    return QPoint(int(std::lround(k->pivot().x() + r * std::cos(a))),
                  int(std::lround(k->pivot().y() - r * std::sin(a))));
}

namespace {
// Read by the Popups destructor to decide which handler follows it.
bool unexpectedArmed = false;
QStringList unexpected;

void installUnexpectedHandler() {
    rte::setPopupHandler([](const QString& t, const QString& m) { unexpected << t + ": " + m; });
}
} // namespace

void armUnexpectedPopups() {
    unexpected.clear();
    unexpectedArmed = true;
    installUnexpectedHandler();
}

QStringList takeUnexpectedPopups() {
    unexpectedArmed = false;
    rte::setPopupHandler(nullptr);
    QStringList out;
    out.swap(unexpected);
    return out;
}

QStringList endPanelTest() {
    // Taken before the teardown, so the returned list holds what was shown up to here and nothing
    // that dropping the link or ending the panel may raise.
    const QStringList popups = takeUnexpectedPopups();
    if (linkState() != 0)
        pressLink();
    stopPanel();
    return popups;
}

QByteArray Board::read(int count, int timeoutMs) {
    // Built from pointer and length, so null bytes in the data are kept.
    const std::string s = pty.readExactly(static_cast<std::size_t>(count), timeoutMs);
    return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}

QByteArray Board::readAll(int timeoutMs) {
    const std::string s = pty.read(timeoutMs);
    return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}

Popups::Popups() {
    // The handler holds this object's address, so the object must stay where it is until its
    // destructor replaces the handler.
    rte::setPopupHandler([this](const QString& t, const QString& m) { seen.append({t, m}); });
}

Popups::~Popups() {
    if (unexpectedArmed)
        installUnexpectedHandler();
    else
        rte::setPopupHandler(nullptr);
}

WorkDir::WorkDir() : previous_(QDir::currentPath()) {
    QDir::setCurrent(dir_.path());
    // The variable carries a backslash followed by n for a line end; each such pair becomes one
    // newline byte. Unset or empty means no kestrap.ini is written.
    const QByteArray settings = qgetenv("KESTRAP_TEST_SETTINGS").replace("\\n", "\n");
    if (!settings.isEmpty()) {
        QFile f(dir_.filePath("kestrap.ini"));
        if (!f.open(QIODevice::WriteOnly) || f.write(settings) != settings.size())
            qFatal("cannot write kestrap.ini");
    }
}

// The destructor body runs before dir_ is destroyed, so the process has left the folder by the
// time it is removed.
WorkDir::~WorkDir() { QDir::setCurrent(previous_); }

// The form without the widget of that name (and what it holds).
QByteArray withoutWidget(const QByteArray& form, const QByteArray& name) {
    // Starting at the first widget skips names that occur earlier in the form. The name must be
    // present, since the search then goes back from it to the opening tag around it.
    const qsizetype start = form.indexOf("<widget class=");
    qsizetype at = form.indexOf("name=\"" + name + "\"", start);
    at = form.lastIndexOf("<widget ", at);
    // Counts widgets opened inside the one being removed. For a widget holding one child, depth
    // goes 0, 1, 0, -1, and at -1 end stands on the widget's own closing tag. Searching from end +
    // 1 keeps the same tag from being found twice.
    int depth = 0;
    qsizetype end = at;
    do {
        const qsizetype open = form.indexOf("<widget ", end + 1);
        const qsizetype close = form.indexOf("</widget>", end + 1);
        if (open >= 0 && open < close) {
            ++depth;
            end = open;
        } else {
            --depth;
            end = close;
        }
    } while (depth >= 0);
    // sizeof counts the literal's terminating null, hence the - 1: the 9 characters of the closing
    // tag are dropped too.
    return form.left(at) + form.mid(end + int(sizeof "</widget>") - 1);
}

// A form whose panel holds widgets nested depth deep.
QByteArray deepForm(int depth) {
    // The outer widget p is not counted in depth: a depth of 2 gives three widgets in all.
    return "<?xml version=\"1.0\"?>\n<ui version=\"4.0\">\n<widget class=\"QWidget\" name=\"p\">" +
           QByteArray("<widget class=\"QWidget\">").repeated(depth) +
           QByteArray("</widget>").repeated(depth) + "</widget>\n</ui>\n";
}

// A form declaring entities and using text where a label's text goes.
QByteArray entityForm(const QByteArray& declarations, const QByteArray& text) {
    // Both arguments go in unescaped, so an entity reference in text reaches the parser as a
    // reference.
    return "<?xml version=\"1.0\"?>\n<!DOCTYPE ui [" + declarations +
           "]>\n<ui version=\"4.0\">\n<widget class=\"QLabel\" name=\"p\"><property "
           "name=\"text\"><string>" +
           text + "</string></property></widget>\n</ui>\n";
}

} // namespace fixture
