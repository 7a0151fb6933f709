// Starting the toolkit, showing and discarding panels, and the event loop.

#include "ui.h"

#include "registry.h"
#include "termination.h"
#include "testing.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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

int SetPanelAttribute(int panel, int attribute, const char* value) {
    rte::Panel* p = rte::findPanel(panel);
    if (!p)
        return RTE_ERR_BAD_PANEL;
    if (attribute != ATTR_TITLE && attribute != ATTR_PANEL_GEOMETRY)
        return RTE_ERR_BAD_ATTRIBUTE;
    if (!value)
        return RTE_ERR_BAD_ARGUMENT;
    if (attribute == ATTR_TITLE) {
        p->root->setWindowTitle(QString::fromUtf8(value));
        return RTE_OK;
    }
    const QByteArray geometry = QByteArray::fromBase64(QByteArray(value));
    return p->root->restoreGeometry(geometry) ? RTE_OK : RTE_ERR_BAD_VALUE_TYPE;
}

int GetPanelAttribute(int panel, int attribute, char* buffer, int bufferSize) {
    rte::Panel* p = rte::findPanel(panel);
    if (!p)
        return RTE_ERR_BAD_PANEL;
    if (attribute != ATTR_TITLE && attribute != ATTR_PANEL_GEOMETRY)
        return RTE_ERR_BAD_ATTRIBUTE;
    if (!buffer || bufferSize <= 0)
        return RTE_ERR_BAD_ARGUMENT;
    const QByteArray text = attribute == ATTR_TITLE ? p->root->windowTitle().toUtf8()
                                                    : p->root->saveGeometry().toBase64();
    if (text.size() + 1 > bufferSize)
        return RTE_ERR_BUFFER_TOO_SMALL;
    std::memcpy(buffer, text.constData(), static_cast<std::size_t>(text.size()) + 1);
    return RTE_OK;
}

int SetSystemAttribute(int attribute, int) {
    return attribute == ATTR_SYSTEM_SETTING_1420 ? RTE_OK : RTE_ERR_BAD_ATTRIBUTE;
}
