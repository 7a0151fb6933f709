#include "fixture.h"

#include "app/callbacks.h"
#include "app/panel/controls.h"
#include "app/panel/state.h"
#include "app/shell.h"
#include "rte/rs232.h"
#include "rte/testing.h"
#include "rte/ui.h"

#include <QDial>
#include <QDir>
#include <QFile>
#include <QPoint>
#include <QTest>
#include <cmath>

namespace fixture {

int startPanel() {
    RegisterPanelCallbacks();
    panelHandle = LoadPanel(0, KESTRAP_FORM, PANEL);
    if (panelHandle < 0)
        qFatal("cannot load the panel: %s", LoadErrorText());
    DisplayPanel(panelHandle);
    init();
    return panelHandle;
}

void stopPanel() {
    DiscardPanel(panelHandle);
    panelHandle = 0;
}

QWidget* widget(int control) { return rte::controlWidget(panelHandle, control); }

int linkState() { return intVal(PANEL_LINKLED); }

void pressLink() { QTest::mouseClick(widget(PANEL_LINK), Qt::LeftButton); }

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

QDial* knob(int channel) { return static_cast<QDial*>(widget(kChannels[channel].knob)); }

QPoint knobPoint(QDial* d, int angle) {
    const double pi = std::acos(-1.0);
    const double share = double(angle - d->minimum()) / (d->maximum() - d->minimum());
    const double a = pi * 4 / 3 - share * pi * 10 / 6;
    const double r = std::min(d->width(), d->height()) / 3.0;
    return QPoint(int(std::lround(d->width() / 2.0 + r * std::cos(a))),
                  int(std::lround(d->height() / 2.0 - r * std::sin(a))));
}

namespace {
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
    const QStringList popups = takeUnexpectedPopups();
    if (linkState() != 0)
        pressLink();
    stopPanel();
    return popups;
}

bool Board::create() {
    if (!pty.open())
        return false;
    port = ComPortNumberForDevice(pty.slavePath().c_str(), "test board");
    return port > 0;
}

QByteArray Board::read(int count, int timeoutMs) {
    const std::string s = pty.readExactly(static_cast<std::size_t>(count), timeoutMs);
    return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}

QByteArray Board::readAll(int timeoutMs) {
    const std::string s = pty.read(timeoutMs);
    return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}

Popups::Popups() {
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
    const QByteArray settings = qgetenv("KESTRAP_TEST_SETTINGS").replace("\\n", "\n");
    if (!settings.isEmpty()) {
        QFile f(dir_.filePath("kestrap.ini"));
        if (!f.open(QIODevice::WriteOnly) || f.write(settings) != settings.size())
            qFatal("cannot write kestrap.ini");
    }
}

WorkDir::~WorkDir() { QDir::setCurrent(previous_); }

// The form without the widget of that name (and what it holds).
QByteArray withoutWidget(const QByteArray& form, const QByteArray& name) {
    const qsizetype start = form.indexOf("<widget class=");
    qsizetype at = form.indexOf("name=\"" + name + "\"", start);
    at = form.lastIndexOf("<widget ", at);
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
    return form.left(at) + form.mid(end + int(sizeof "</widget>") - 1);
}

// A form whose panel holds widgets nested depth deep.
QByteArray deepForm(int depth) {
    return "<?xml version=\"1.0\"?>\n<ui version=\"4.0\">\n<widget class=\"QWidget\" name=\"p\">" +
           QByteArray("<widget class=\"QWidget\">").repeated(depth) +
           QByteArray("</widget>").repeated(depth) + "</widget>\n</ui>\n";
}

// A form declaring entities and using text where a label's text goes.
QByteArray entityForm(const QByteArray& declarations, const QByteArray& text) {
    return "<?xml version=\"1.0\"?>\n<!DOCTYPE ui [" + declarations +
           "]>\n<ui version=\"4.0\">\n<widget class=\"QLabel\" name=\"p\"><property "
           "name=\"text\"><string>" +
           text + "</string></property></widget>\n</ui>\n";
}

} // namespace fixture
