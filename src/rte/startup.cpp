// Starting the toolkit, showing and discarding panels, and the event loop.

#include "ui.h"

#include "registry.h"
#include "termination.h"
#include "testing.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>

namespace {

QtMessageHandler previousHandler = nullptr;
int qtArgc = 1;
char* qtArgv[2] = {nullptr, nullptr};
char defaultName[] = "kestrap";

void startupMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& msg) {
    if (type == QtFatalMsg) {
        // The toolkit cannot start (no display, no platform plugin): end the
        // program as a failed engine start does, before any window shows.
        std::fprintf(stderr, "kestrap: the user interface cannot start: %s\n",
                     msg.toLocal8Bit().constData());
        std::fflush(stderr);
        std::_Exit(-1);
    }
    if (previousHandler)
        previousHandler(type, context, msg);
    else
        std::fprintf(stderr, "%s\n", msg.toLocal8Bit().constData());
}

} // namespace

int InitCVIRTEEx(void*, char** argv, void*) {
    if (QApplication::instance())
        return 1;
    qtArgv[0] = argv && argv[0] ? argv[0] : defaultName;
    previousHandler = qInstallMessageHandler(startupMessageHandler);
    auto* app = new QApplication(qtArgc, qtArgv);
    qInstallMessageHandler(previousHandler);
    app->setApplicationName(QStringLiteral("Kestrap"));
    app->setDesktopFileName(QStringLiteral("kestrap"));
    rte::installTerminationRequests();
    return 1;
}

int DisplayPanel(int panel) {
    QWidget* w = rte::panelWidget(panel);
    if (!w)
        return RTE_ERR_BAD_PANEL;
    w->show();
    w->raise();
    w->activateWindow();
    return RTE_OK;
}

int InstallPopup(int panel) {
    QWidget* w = rte::panelWidget(panel);
    if (!w)
        return RTE_ERR_BAD_PANEL;
    // Modality is taken when the window is shown.
    w->hide();
    w->setWindowModality(Qt::ApplicationModal);
    w->show();
    w->raise();
    w->activateWindow();
    return RTE_OK;
}

int RemovePopup(int panel) {
    QWidget* w = rte::panelWidget(panel);
    if (!w)
        return RTE_ERR_BAD_PANEL;
    w->hide();
    w->setWindowModality(Qt::NonModal);
    return RTE_OK;
}

int DiscardPanel(int panel) {
    QWidget* root = nullptr;
    if (!rte::removePanel(panel, &root))
        return RTE_ERR_BAD_PANEL;
    delete root;
    return RTE_OK;
}

int RunUserInterface() {
    if (!QApplication::instance())
        return RTE_ERR_NOT_INITIALIZED;
    return QApplication::exec();
}

int QuitUserInterface(int code) {
    if (!QApplication::instance())
        return RTE_ERR_NOT_INITIALIZED;
    QCoreApplication::exit(code);
    return RTE_OK;
}

int SetPanelAttribute(int panel, int attribute, int) {
    if (!rte::findPanel(panel))
        return RTE_ERR_BAD_PANEL;
    return attribute == ATTR_PANEL_SETTING_622 ? RTE_OK : RTE_ERR_BAD_ATTRIBUTE;
}

int SetSystemAttribute(int attribute, int) {
    return attribute == ATTR_SYSTEM_SETTING_1420 ? RTE_OK : RTE_ERR_BAD_ATTRIBUTE;
}
