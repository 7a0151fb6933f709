// Starting the toolkit, showing and discarding panels, and the event loop.

#include "ui.h"

#include "registry.h"
#include "termination.h"
#include "testing.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

QtMessageHandler previousHandler = nullptr;
int qtArgc = 1;
char* qtArgv[2] = {nullptr, nullptr};
char defaultName[] = "kestrap";

// What the toolkit says while it starts: held back, so that a start that
// fails ends in one line of ours and a start that succeeds says it all.
struct HeldMessage {
    QtMsgType type;
    QByteArray category;
    QString text;
};
std::vector<HeldMessage> heldMessages;

void passOn(QtMsgType type, const QMessageLogContext& context, const QString& msg) {
    if (previousHandler)
        previousHandler(type, context, msg);
    else
        std::fprintf(stderr, "%s\n", msg.toLocal8Bit().constData());
}

// The windowing system could not be reached: no X display or Wayland
// compositor was named, or the one named did not answer.
bool displayMissing(const QString& fatal) {
    const auto says = [](const QString& text) {
        return text.contains(QLatin1String("could not connect to display")) ||
               text.contains(QLatin1String("Failed to create wl_display"));
    };
    if (says(fatal))
        return true;
    for (const HeldMessage& m : heldMessages)
        if (says(m.text))
            return true;
    return false;
}

void startupMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& msg) {
    if (type != QtFatalMsg) {
        heldMessages.push_back({type, QByteArray(context.category), msg});
        return;
    }
    // The toolkit cannot start: end the program as a failed engine start
    // does, before any window shows. Without a display its own advice (to
    // reinstall) would be wrong, so the operator is told what is missing.
    if (displayMissing(msg)) {
        const QByteArray display = qgetenv("DISPLAY");
        const QByteArray which = display.isEmpty()
                                     ? QByteArrayLiteral("DISPLAY is not set")
                                     : QByteArrayLiteral("nothing answers at DISPLAY=") + display;
        std::fprintf(stderr,
                     "kestrap: no display was found (%s): start the panel from a desktop "
                     "session, or set DISPLAY to a running X display (for example "
                     "DISPLAY=:0 kestrap)\n",
                     which.constData());
    } else {
        for (const HeldMessage& m : heldMessages)
            std::fprintf(stderr, "%s\n", m.text.toLocal8Bit().constData());
        std::fprintf(stderr, "kestrap: the user interface cannot start: %s\n",
                     msg.toLocal8Bit().constData());
    }
    std::fflush(stderr);
    std::_Exit(-1);
}
} // namespace

int InitCVIRTEEx(void*, char** argv, void*) {
    if (QApplication::instance())
        return 1;
    qtArgv[0] = argv && argv[0] ? argv[0] : defaultName;
    previousHandler = qInstallMessageHandler(startupMessageHandler);
    auto* app = new QApplication(qtArgc, qtArgv);
    qInstallMessageHandler(previousHandler);
    for (const HeldMessage& m : heldMessages) {
        const QMessageLogContext context(nullptr, 0, nullptr, m.category.constData());
        passOn(m.type, context, m.text);
    }
    heldMessages.clear();
    heldMessages.shrink_to_fit();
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
    // Modality is taken when the window is shown. It opens over the middle
    // of the window it is called from, which a window manager may improve on.
    QWidget* over = QApplication::activeWindow();
    w->hide();
    w->setWindowModality(Qt::ApplicationModal);
    if (over && over != w) {
        w->adjustSize();
        const QRect frame = over->frameGeometry();
        w->move(frame.center() - QPoint(w->width() / 2, w->height() / 2));
    }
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
