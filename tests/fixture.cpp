#include "fixture.h"

#include "app/callbacks.h"
#include "app/controls.h"
#include "app/shell.h"
#include "rte/rs232.h"
#include "rte/testing.h"
#include "rte/ui.h"

#include <QDir>
#include <QTest>

namespace fixture {

int startPanel() {
    RegisterCallbacks(kCallbackTable, kCallbackCount);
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

int linkState() {
    int v = -1;
    GetCtrlVal(panelHandle, PANEL_LINKLED, &v);
    return v;
}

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

WorkDir::WorkDir() : previous_(QDir::currentPath()) { QDir::setCurrent(dir_.path()); }

WorkDir::~WorkDir() { QDir::setCurrent(previous_); }

} // namespace fixture
