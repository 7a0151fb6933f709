// Starting the toolkit, showing and discarding panels, and the event loop.

#include "ui.h"

#include "accessible.h"
#include "display.h"
#include "placement.h"
#include "popup.h"
#include "programname.h"
#include "registry.h"
#include "shown.h"
#include "termination.h"
#include "testing.h"

#include <QApplication>
#include <QScreen>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

QtMessageHandler previousHandler = nullptr;
int qtArgc = 1;
char* qtArgv[2] = {nullptr, nullptr};
QByteArray initError;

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

void startupMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& msg) {
    if (type != QtFatalMsg) {
        heldMessages.push_back({type, QByteArray(context.category), msg});
        return;
    }
    // The toolkit cannot start, though a display answered (its windowing
    // plugin is missing, say): end the program as a failed engine start
    // does, before any window shows.
    for (const HeldMessage& m : heldMessages)
        std::fprintf(stderr, "%s\n", m.text.toLocal8Bit().constData());
    std::fprintf(stderr, "%s: the user interface cannot start: %s\n", rte::programFolderName(),
                 msg.toLocal8Bit().constData());
    std::fflush(stderr);
    std::_Exit(-1);
}

// A request to stop closes the program's panels as their close box does:
// a box that is up would hold the close back until someone pressed its
// button, so it goes first.
void closePanels() {
    rte::endPopups();
    rte::requestPanelClose();
}

} // namespace

const char* InitErrorText() { return initError.constData(); }

int InitCVIRTEEx(void*, char** argv, void*) {
    if (QApplication::instance())
        return qobject_cast<QApplication*>(QCoreApplication::instance()) ? 1 : 0;
    qtArgv[0] = rte::nameProgram(argv);
    // From the first moment: a request to stop while the toolkit starts (or
    // fails to) still ends the program.
    SetStopRequestHandler(closePanels, 1);
    rte::installTerminationRequests();
    std::string why;
    if (!rte::displayAnswers(&why)) {
        initError = QByteArray::fromStdString(why);
        return 0;
    }
    initError.clear();
    previousHandler = qInstallMessageHandler(startupMessageHandler);
    auto* app = new QApplication(qtArgc, qtArgv);
    rte::endDisplayQuestion();
    qInstallMessageHandler(previousHandler);
    for (const HeldMessage& m : heldMessages) {
        const QMessageLogContext context(nullptr, 0, nullptr, m.category.constData());
        passOn(m.type, context, m.text);
    }
    heldMessages.clear();
    heldMessages.shrink_to_fit();
    app->setApplicationName(QString::fromUtf8(rte::programTitle()));
    app->setDesktopFileName(QString::fromLocal8Bit(rte::programFolderName()));
    rte::keepWindowsOnScreen();
    rte::installAccessibleTexts();
    rte::watchTerminationRequests();
    return 1;
}

int DisplayPanel(int panel) {
    QWidget* w = rte::panelWidget(panel);
    if (!w)
        return RTE_ERR_BAD_PANEL;
    if (!w->isVisible() && !w->testAttribute(Qt::WA_Moved) && QGuiApplication::primaryScreen()) {
        // No place of its own yet (none kept from an earlier run): the middle
        // of the screen, rather than wherever the window manager likes, and
        // the size the form asks for as far as the screen has room (the
        // toolkit would take no more than two thirds of its height).
        const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
        const QMargins margins = rte::frameMargins(w);
        if (!w->testAttribute(Qt::WA_Resized))
            w->resize(rte::firstSize(room, margins, w->sizeHint(), w->minimumSizeHint()));
        rte::openAt(w, rte::firstPlace(room, w->size().grownBy(margins)), w->size());
    }
    w->show();
    w->raise();
    w->activateWindow();
    return RTE_OK;
}

namespace {

// Waits for the panel's first drawing, then calls back once the event loop
// has put it on the screen.
class FirstDrawing : public QObject {
public:
    FirstDrawing(QWidget* root, PanelDrawnCallbackPtr callback, int panel)
        : QObject(root), callback_(callback), panel_(panel) {
        root->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            // After the drawing under way has been handed to the screen.
            QTimer::singleShot(0, this, [this] {
                callback_(panel_);
                deleteLater();
            });
        }
        return false;
    }

private:
    PanelDrawnCallbackPtr callback_;
    int panel_;
};

} // namespace

int CallWhenPanelDrawn(int panel, PanelDrawnCallbackPtr callback) {
    QWidget* w = rte::panelWidget(panel);
    if (!w)
        return RTE_ERR_BAD_PANEL;
    if (!callback)
        return RTE_ERR_BAD_ARGUMENT;
    new FirstDrawing(w, callback, panel);
    if (w->isVisible())
        w->update(); // drawn again soon, though nothing of it changed
    return RTE_OK;
}

int InstallPopup(int panel) {
    QWidget* w = rte::panelWidget(panel);
    if (!w)
        return RTE_ERR_BAD_PANEL;
    // Modality is taken when the window is shown. It opens over the middle
    // of the window it is called from, which a window manager may improve on.
    QWidget* over = QApplication::activeWindow();
    if (!over || over == w)
        over = rte::firstShownPanel(w);
    w->hide();
    w->setWindowModality(Qt::ApplicationModal);
    if (over && over != w) {
        w->adjustSize();
        const QRect frame = rte::frameRect(over);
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

int SetPanelAttribute(int panel, int attribute, int) {
    if (!rte::findPanel(panel))
        return RTE_ERR_BAD_PANEL;
    return attribute == ATTR_PANEL_IGNORED ? RTE_OK : RTE_ERR_BAD_ATTRIBUTE;
}

int SetPanelAttribute(int panel, int attribute, const char* value) {
    rte::Panel* p = rte::findPanel(panel);
    if (!p)
        return RTE_ERR_BAD_PANEL;
    if (attribute != ATTR_TITLE && attribute != ATTR_PANEL_GEOMETRY)
        return RTE_ERR_BAD_ATTRIBUTE;
    if (!value)
        return RTE_ERR_BAD_ARGUMENT;
    if (attribute == ATTR_TITLE)
        return SetPanelAttribute(panel, attribute, Text::verbatim(value));
    const QByteArray geometry = QByteArray::fromBase64(QByteArray(value));
    return p->root->restoreGeometry(geometry) ? RTE_OK : RTE_ERR_BAD_VALUE_TYPE;
}

int SetPanelAttribute(int panel, int attribute, const Text& value) {
    rte::Panel* p = rte::findPanel(panel);
    if (!p)
        return RTE_ERR_BAD_PANEL;
    if (attribute != ATTR_TITLE)
        return attribute == ATTR_PANEL_GEOMETRY ? RTE_ERR_BAD_VALUE_TYPE : RTE_ERR_BAD_ATTRIBUTE;
    rte::showText(p->root, "windowTitle", value);
    return RTE_OK;
}

int GetPanelAttribute(int panel, int attribute, char* buffer, int bufferSize) {
    rte::Panel* p = rte::findPanel(panel);
    if (!p)
        return RTE_ERR_BAD_PANEL;
    if (attribute != ATTR_TITLE && attribute != ATTR_PANEL_GEOMETRY)
        return RTE_ERR_BAD_ATTRIBUTE;
    if (!buffer || bufferSize <= 0)
        return RTE_ERR_BAD_ARGUMENT;
    const std::optional<rte::Kept> title = rte::keptText(p->root, "windowTitle");
    const QByteArray text = attribute != ATTR_TITLE ? p->root->saveGeometry().toBase64()
                            : title ? QByteArray::fromStdString(title->text.source())
                                    : p->root->windowTitle().toUtf8();
    if (text.size() + 1 > bufferSize)
        return RTE_ERR_BUFFER_TOO_SMALL;
    std::memcpy(buffer, text.constData(), static_cast<std::size_t>(text.size()) + 1);
    return RTE_OK;
}

int SetSystemAttribute(int attribute, int) {
    return attribute == ATTR_SYSTEM_IGNORED ? RTE_OK : RTE_ERR_BAD_ATTRIBUTE;
}
