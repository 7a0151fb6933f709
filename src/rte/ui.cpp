/*
 * Loads panels from form files, keeps them under integer handles and gives the program plain
 * functions to read and change their controls. LoadPanel checks a form, records each numbered
 * control and hooks its widget, so that input and signals go through deliver to the control's
 * callback. The accessors find the widget through widgetOf, check kind or attribute and return a
 * status code. Setters that change values block the widget's signals, so a change made by the
 * program does not come back as an event. InitCVIRTEEx has to run before a panel is loaded, and
 * callbacks have to be registered before the form that names them.
 */
#include "ui.h"

#include "dispatch.h"
#include "portselector.h"
#include "registry.h"
#include "termination.h"
#include "testing.h"
#include "widgets.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QListWidget>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTextBlock>
#include <QTimer>
#include <QUiLoader>
#include <QXmlStreamReader>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace rte {
namespace {

// Ordered by handle, which is the order requestPanelClose searches. Adding a panel leaves pointers
// to the others valid; erasing one ends the pointers to it and its controls.
std::map<int, Panel> panels;
int nextHandle = 1;
// Read only while a form is loaded. A loaded control keeps the function itself, so a later table
// does not change it.
std::vector<CallbackEntry> callbackTable;
QString loadError;
// Owns the bytes that LoadErrorText hands out, so that pointer holds only until a later LoadPanel
// changes them.
QByteArray loadErrorUtf8;
PopupHandler popupHandler;

// Compares names exactly, case included. The first of two equal names wins; null means the name is
// not in the table.
CtrlCallbackPtr callbackNamed(const QString& name) {
    for (const auto& e : callbackTable)
        if (name == QLatin1String(e.name))
            return e.function;
    return nullptr;
}

// "__X" marks X as the shortcut in the panel's label syntax; Qt uses "&X"
// and needs a literal "&" doubled.
QString toQtLabel(const QString& label) {
    // "__Save & Exit" becomes "&Save && Exit".
    QString out;
    bool marked = false;
    for (int i = 0; i < label.size(); ++i) {
        const QChar c = label.at(i);
        // Only the first marker counts, and only with a character after it to mark: a "__" at the
        // end of the label, or a second one, stays as two underscores.
        if (!marked && c == u'_' && i + 2 < label.size() && label.at(i + 1) == u'_') {
            out += u'&';
            marked = true;
            ++i;
        } else if (c == u'&') {
            out += QStringLiteral("&&");
        } else {
            out += c;
        }
    }
    return out;
}

// The way back from toQtLabel: "&Save && Exit" gives "__Save & Exit". A single "&" at the very end
// marks nothing and is copied as it is.
QString fromQtLabel(const QString& text) {
    QString out;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'&' && i + 1 < text.size()) {
            if (text.at(i + 1) == u'&') {
                out += u'&';
            } else {
                out += QStringLiteral("__");
                out += text.at(i + 1);
            }
            // Skips the second character of the pair, which has been dealt with; otherwise the
            // second half of "&&" would be read as the start of another marker.
            ++i;
        } else {
            out += c;
        }
    }
    return out;
}

// A modifier pressed alone is not a key press of its own.
bool isModifierKey(int key) {
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt ||
           key == Qt::Key_Meta || key == Qt::Key_AltGr;
}

// Builds one number from a key and its modifiers: named keys first, then function keys, then the
// character typed, then the key itself. The modifier bits are added last, to whichever code was
// found.
int keyCode(const QKeyEvent* e) {
    int code;
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: code = KEY_ENTER; break;
    case Qt::Key_Escape: code = KEY_ESC; break;
    case Qt::Key_Tab:
    // The toolkit reports Shift+Tab as a key of its own; here it is the tab code, and Shift shows
    // in the modifier bit.
    case Qt::Key_Backtab: code = KEY_TAB; break;
    case Qt::Key_Backspace: code = KEY_BACKSPACE; break;
    case Qt::Key_Delete: code = KEY_DELETE; break;
    case Qt::Key_Up: code = KEY_UP; break;
    case Qt::Key_Down: code = KEY_DOWN; break;
    case Qt::Key_Left: code = KEY_LEFT; break;
    case Qt::Key_Right: code = KEY_RIGHT; break;
    case Qt::Key_PageUp: code = KEY_PAGE_UP; break;
    case Qt::Key_PageDown: code = KEY_PAGE_DOWN; break;
    case Qt::Key_Home: code = KEY_HOME; break;
    case Qt::Key_End: code = KEY_END; break;
    default:
        // Function keys lie 0x100 apart: F3 is KEY_F1 + 2 * 0x100.
        if (e->key() >= Qt::Key_F1 && e->key() <= Qt::Key_F12)
            code = KEY_F1 + (e->key() - Qt::Key_F1) * 0x100;
        else if (e->text().size() == 1 && e->text().at(0).unicode() >= 0x20 &&
                 e->text().at(0).unicode() < 0x100)
            code = e->text().at(0).unicode();
        else if (e->key() >= 0x20 && e->key() < 0x7f)
            code = e->key();
        else
            code = KEY_OTHER;
    }
    const auto mods = e->modifiers();
    if (mods & Qt::ShiftModifier)
        code |= KEY_MOD_SHIFT;
    if (mods & Qt::ControlModifier)
        code |= KEY_MOD_CTRL;
    if (mods & Qt::AltModifier)
        code |= KEY_MOD_ALT;
    return code;
}

// Turns the toolkit's input events on one control into the engine's events.
class ControlEvents : public QObject {
public:
    ControlEvents(int panel, int control, QObject* parent)
        : QObject(parent), panel_(panel), control_(control) {}

protected:
    // Runs before the widget handles the event and returns false at the end, so the widget still
    // gets it. A callback that deliver runs at once therefore sees the control as it was before
    // this event.
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* w = qobject_cast<QWidget*>(watched);
        // Looked up for each event, since the filter lives as long as the widget while the panel's
        // entry can go earlier, as in DiscardPanel. Then the event passes untouched.
        Control* c = findControl(panel_, control_);
        if (!w || !c)
            return false;
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            // A press on a disabled control is neither reported nor remembered, so the release
            // that follows finds no button down.
            if (!w->isEnabled())
                break;
            auto* me = static_cast<QMouseEvent*>(event);
            if (me->button() == Qt::LeftButton) {
                c->leftDown = true;
                deliver(panel_, control_, EVENT_LEFT_CLICK, panelY(w, me), panelX(w, me));
            } else if (me->button() == Qt::RightButton) {
                c->rightDown = true;
                deliver(panel_, control_, EVENT_RIGHT_CLICK, panelY(w, me), panelX(w, me));
            }
            break;
        }
        case QEvent::MouseButtonRelease: {
            auto* me = static_cast<QMouseEvent*>(event);
            const bool left = me->button() == Qt::LeftButton;
            const bool right = me->button() == Qt::RightButton;
            // A release is reported only for a control marked extended, and only if the press was
            // seen here.
            if (c->extended && ((left && c->leftDown) || (right && c->rightDown))) {
                if (left)
                    if (auto* knob = qobject_cast<Knob*>(w))
                        knob->setKeyTurning(false);
                // After the control has taken the release (a dial sets its
                // final value then), so the callback sees that value.
                const int ev = left ? EVENT_LEFT_BUTTON_RELEASED : EVENT_RIGHT_BUTTON_RELEASED;
                // Copied into locals so that the delayed call does not need this filter object;
                // with w as its context it is dropped if the widget goes first.
                const int p = panel_, id = control_;
                QTimer::singleShot(0, w, [p, id, ev] { deliver(p, id, ev); });
            }
            // The flags are cleared for controls that are not extended too, so a finished press
            // cannot pair with a later release.
            if (left)
                c->leftDown = false;
            if (right)
                c->rightDown = false;
            break;
        }
        case QEvent::MouseMove:
            // While a report is waiting, further moves are absorbed: with samplingMs at 50, ten
            // moves within 50 ms give one event.
            if (c->extended && !c->movePending) {
                c->movePending = true;
                const int p = panel_, id = control_;
                QTimer::singleShot(c->samplingMs, w, [p, id] {
                    // Both are looked up again, since the panel may have been discarded during the
                    // wait.
                    Control* cc = findControl(p, id);
                    Panel* pp = findPanel(p);
                    if (!cc || !pp || !pp->root)
                        return;
                    // Cleared before the callback runs, so that moves from then on can schedule
                    // the next report.
                    cc->movePending = false;
                    // The pointer's position now, not that of the move which started the wait, in
                    // the panel's coordinates.
                    const QPoint pos = pp->root->mapFromGlobal(QCursor::pos());
                    deliver(p, id, EVENT_POINTER_MOVED, pos.y(), pos.x());
                });
            }
            break;
        case QEvent::KeyPress: {
            auto* ke = static_cast<QKeyEvent*>(event);
            if (!w->isEnabled() || isModifierKey(ke->key()))
                break;
            const int code = keyCode(ke);
            // The code includes modifier bits, so Enter with Shift, Ctrl or Alt does not start key
            // turning.
            if (code == KEY_ENTER)
                if (auto* knob = qobject_cast<Knob*>(w))
                    knob->setKeyTurning(true);
            deliver(panel_, control_, EVENT_KEYPRESS, code);
            break;
        }
        case QEvent::FocusIn: deliver(panel_, control_, EVENT_GOT_FOCUS); break;
        case QEvent::FocusOut: deliver(panel_, control_, EVENT_LOST_FOCUS); break;
        default: break;
        }
        return false;
    }

private:
    // Event positions are passed on as y first, then x, in the coordinates of the panel's root.
    int panelY(QWidget* w, QMouseEvent* me) const { return toPanel(w, me).y(); }
    int panelX(QWidget* w, QMouseEvent* me) const { return toPanel(w, me).x(); }
    QPoint toPanel(QWidget* w, QMouseEvent* me) const {
        Panel* p = findPanel(panel_);
        const QPoint local = me->position().toPoint();
        // Without a panel to map to, the position stays relative to the widget.
        return p && p->root ? w->mapTo(p->root, local) : local;
    }
    int panel_;
    int control_;
};

// A panel's close box activates the control the form names as its close
// control, exactly as pressing that control would.
class PanelEvents : public QObject {
public:
    PanelEvents(int panel, int closeControl, QObject* parent)
        : QObject(parent), panel_(panel), closeControl_(closeControl) {}

protected:
    // With no close control the event goes on and the window closes as usual. With one, the window
    // stays open, and closing it is left to that control's callback.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Close && closeControl_ > 0) {
            event->ignore();
            deliver(panel_, closeControl_, EVENT_COMMIT);
            return true;
        }
        return false;
    }

private:
    int panel_;
    int closeControl_;
};

// Creates the engine's own widget classes by name and leaves the rest to the toolkit's loader.
class FormLoader : public QUiLoader {
public:
    // The first class name that could not be created; LoadPanel reads it after loading to name the
    // culprit.
    QString unknownClass;

    QWidget* createWidget(const QString& className, QWidget* parent, const QString& name) override {
        QWidget* w = nullptr;
        if (className == QLatin1String("Knob"))
            w = new Knob(parent);
        else if (className == QLatin1String("Led"))
            w = new Led(parent);
        else if (className == QLatin1String("TimerControl"))
            w = new TimerControl(parent);
        else if (className == QLatin1String("PortSelector"))
            w = new PortSelector(parent);
        if (w) {
            // The base loader sets the name on the widgets it creates; for those made here it has
            // to be done by hand. The load errors quote it.
            w->setObjectName(name);
            return w;
        }
        // Null leaves this widget out of the form, yet the loader may still return a root, so the
        // name is noted for LoadPanel to refuse the whole form.
        if (!availableWidgets().contains(className)) {
            if (unknownClass.isEmpty())
                unknownClass = className;
            return nullptr;
        }
        return QUiLoader::createWidget(className, parent, name);
    }
};

// The kind recorded here is what later static_casts rely on, so each kind must stay tied to the
// widget type they cast to. A class not listed, such as a plain check box, becomes Other, which
// has no value to get or set.
Kind kindOf(QWidget* w) {
    if (qobject_cast<TimerControl*>(w))
        return Kind::Timer;
    if (qobject_cast<Knob*>(w))
        return Kind::Knob;
    if (qobject_cast<Led*>(w))
        return Kind::Indicator;
    if (qobject_cast<QPushButton*>(w))
        return Kind::Button;
    if (qobject_cast<QDoubleSpinBox*>(w))
        return Kind::DoubleNumeric;
    if (qobject_cast<QSpinBox*>(w))
        return Kind::Numeric;
    if (qobject_cast<QComboBox*>(w))
        return Kind::Ring;
    if (qobject_cast<QPlainTextEdit*>(w))
        return Kind::TextBox;
    if (qobject_cast<QListWidget*>(w))
        return Kind::List;
    return Kind::Other;
}

// Sets the message and returns the status together, so that a failing step in LoadPanel is one
// return statement.
int failLoad(const QString& why) {
    loadError = why;
    loadErrorUtf8 = why.toUtf8();
    return RTE_ERR_LOAD_FAILED;
}

// Returns an empty string for a usable form, otherwise the reason in words that fit after the path
// and a colon.
QString checkWellFormed(const QByteArray& xml) {
    if (xml.trimmed().isEmpty())
        return QStringLiteral("it is empty");
    QXmlStreamReader r(xml);
    bool sawRoot = false;
    // Reads to the end even after the root was found, so that an error deep in the file is
    // reported with its line number.
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement() && !sawRoot) {
            sawRoot = true;
            if (r.name() != QLatin1String("ui"))
                return QStringLiteral("it is not a form (its root element is <%1>)")
                    .arg(r.name().toString());
        }
    }
    if (r.hasError())
        return QStringLiteral("malformed at line %1: %2").arg(r.lineNumber()).arg(r.errorString());
    if (!sawRoot)
        return QStringLiteral("it is empty");
    return {};
}

// Gives every item a check box, and for a list with the property exclusiveCheck makes checking one
// item uncheck the others.
void hookList(QListWidget* list) {
    for (int i = 0; i < list->count(); ++i) {
        QListWidgetItem* item = list->item(i);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // A check state set in the form is kept; only items without one start unchecked.
        if (!item->data(Qt::CheckStateRole).isValid())
            item->setCheckState(Qt::Unchecked);
    }
    if (list->property("exclusiveCheck").toBool()) {
        QObject::connect(list, &QListWidget::itemChanged, list, [list](QListWidgetItem* changed) {
            // itemChanged also comes for unchecking and for changes of text; neither of these may
            // clear the other items unless the changed item is checked.
            if (changed->checkState() != Qt::Checked)
                return;
            // Without the block, each item unchecked here would emit itemChanged again, from
            // inside this handler.
            const QSignalBlocker block(list);
            for (int i = 0; i < list->count(); ++i)
                if (list->item(i) != changed)
                    list->item(i)->setCheckState(Qt::Unchecked);
        });
    }
}

// The common first step of the control functions: returns the widget, or null with the status
// saying whether the panel or the control is missing. The status is set on each path, so callers
// may leave theirs uninitialized.
QWidget* widgetOf(int panel, int control, int* status) {
    if (!findPanel(panel)) {
        *status = RTE_ERR_BAD_PANEL;
        return nullptr;
    }
    Control* c = findControl(panel, control);
    // A control can outlast its widget in the table; it then counts as missing.
    if (!c || !c->widget) {
        *status = RTE_ERR_BAD_CONTROL;
        return nullptr;
    }
    *status = RTE_OK;
    return c->widget;
}

// An item's value is its data if it has any, else its text read as an integer: "50" gives 50,
// while "50 Hz" sets ok to false. Index -1, no selection, has neither data nor text and fails as
// well.
int ringValue(QComboBox* box, int index, bool* ok) {
    const QVariant data = box->itemData(index);
    if (data.isValid())
        return data.toInt(ok);
    return box->itemText(index).trimmed().toInt(ok);
}

// A form with a relative name sits next to the program (a build tree, a
// Windows install) or in the installed data folder, share/<program> beside
// the program's bin folder. The first that exists wins; without any, the
// first place is the one reported missing.
QString findBesideProgram(const QString& name) {
    const QDir programDir(QCoreApplication::applicationDirPath());
    const QString beside = programDir.filePath(name);
    if (QFileInfo::exists(beside))
        return beside;
    // For a program in /opt/k/bin with the application name Kestrap, "main.ui" is looked for at
    // /opt/k/share/kestrap/main.ui.
    const QString installed = QDir::cleanPath(programDir.filePath(
        QStringLiteral("../share/%1/%2").arg(QCoreApplication::applicationName().toLower(), name)));
    return QFileInfo::exists(installed) ? installed : beside;
}

} // namespace

// Asks the panel with the lowest handle that names a close control, by the same event its close
// box sends. If there is none, the event loop is ended with code 0.
void requestPanelClose() {
    for (const auto& [handle, panel] : panels) {
        if (panel.root && panel.closeControl > 0) {
            deliver(handle, panel.closeControl, EVENT_COMMIT);
            // Only one panel is asked. Going on would also be unsound, since the callback may have
            // discarded a panel and changed the map being walked.
            return;
        }
    }
    QuitUserInterface(0);
}

// A panel whose root widget is gone counts as missing even while its entry is still in the map.
// That happens to a child panel when its parent's window is deleted.
Panel* findPanel(int handle) {
    auto it = panels.find(handle);
    return it == panels.end() || !it->second.root ? nullptr : &it->second;
}

Control* findControl(int panel, int control) {
    Panel* p = findPanel(panel);
    if (!p)
        return nullptr;
    auto it = p->controls.find(control);
    return it == p->controls.end() ? nullptr : &it->second;
}

// The single way from widgets to callbacks. A missing control or one without a callback is ignored
// silently.
void deliver(int panel, int control, int event, int data1, int data2) {
    Control* c = findControl(panel, control);
    if (!c || !c->callback)
        return;
    // Timer ticks that come while a callback runs are dropped, since another follows; input events
    // are kept and delivered later, because none may be lost.
    const auto delivery = event == EVENT_TIMER_TICK ? Delivery::DropIfBusy : Delivery::Queue;
    dispatch(
        [panel, control, event, data1, data2] {
            // Looked up again: the control may be gone by the time a held-back
            // call runs.
            Control* now = findControl(panel, control);
            // The callback is tested again too, and it gets the user data held at this moment, not
            // that from when the event arose.
            if (now && now->callback)
                now->callback(panel, control, event, now->callbackData, data1, data2);
        },
        delivery);
}

QWidget* panelWidget(int panel) {
    Panel* p = findPanel(panel);
    return p ? p->root.data() : nullptr;
}

QWidget* controlWidget(int panel, int control) {
    Control* c = findControl(panel, control);
    return c ? c->widget.data() : nullptr;
}

void setPopupHandler(PopupHandler handler) { popupHandler = std::move(handler); }

// Delivers a tick without waiting for the interval. Returns 1 when the tick was handed to deliver,
// 0 when the timer is disabled, or an error status.
int fireTimer(int panel, int control) {
    Control* c = findControl(panel, control);
    if (!c)
        return RTE_ERR_BAD_CONTROL;
    auto* t = qobject_cast<TimerControl*>(c->widget);
    if (!t)
        return RTE_ERR_BAD_ATTRIBUTE;
    if (!t->timerEnabled())
        return 0;
    deliver(panel, control, EVENT_TIMER_TICK);
    return 1;
}

} // namespace rte

using namespace rte;

// Replaces the whole table. A null table or a count of zero or less empties it, after which a form
// that names a callback fails to load.
void RegisterCallbacks(const CallbackEntry* table, int count) {
    callbackTable.assign(table, table + (table && count > 0 ? count : 0));
}

namespace {
QtMessageHandler previousHandler = nullptr;
// QApplication keeps references to the argument count and array, so both must live as long as it
// does and cannot be locals of InitCVIRTEEx.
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

// Gives a held message to the handler that was in place before start-up, or writes it to stderr if
// there was none.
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

// In place only while QApplication is being constructed. Messages that are not fatal are stored; a
// fatal one ends the process here, so InitCVIRTEEx does not return from a failed start.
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
        // For other causes the held messages may hold the explanation, so they come out before the
        // final line.
        for (const HeldMessage& m : heldMessages)
            std::fprintf(stderr, "%s\n", m.text.toLocal8Bit().constData());
        std::fprintf(stderr, "kestrap: the user interface cannot start: %s\n",
                     msg.toLocal8Bit().constData());
    }
    // _Exit need not flush open streams, so the message is pushed out first. It also skips
    // destructors and exit handlers, which would otherwise run with the application half built.
    std::fflush(stderr);
    std::_Exit(-1);
}
} // namespace

// Creates the application object on the first call; later calls change nothing and return 1 as
// well.
int InitCVIRTEEx(void*, char** argv, void*) {
    if (QApplication::instance())
        return 1;
    // Only the program name is passed on, so the toolkit sees none of the command line's options.
    qtArgv[0] = argv && argv[0] ? argv[0] : defaultName;
    previousHandler = qInstallMessageHandler(startupMessageHandler);
    auto* app = new QApplication(qtArgc, qtArgv);
    // Put back before the held messages are passed on; otherwise new messages would still be added
    // to the list that the loop below is reading.
    qInstallMessageHandler(previousHandler);
    for (const HeldMessage& m : heldMessages) {
        const QMessageLogContext context(nullptr, 0, nullptr, m.category.constData());
        passOn(m.type, context, m.text);
    }
    heldMessages.clear();
    heldMessages.shrink_to_fit();
    // findBesideProgram builds the installed data folder from this name, in lower case, so
    // changing it moves the place where forms are looked for.
    app->setApplicationName(QStringLiteral("Kestrap"));
    app->setDesktopFileName(QStringLiteral("kestrap"));
    installTerminationRequests();
    return 1;
}

// Empty after a successful load. A caller that needs the text beyond the next LoadPanel has to
// copy it.
const char* LoadErrorText() { return loadErrorUtf8.constData(); }

// Returns a handle above zero, or RTE_ERR_LOAD_FAILED with the reason in LoadErrorText. Everything
// that can fail is checked before the panel enters the map, and each failure deletes the widgets
// built so far, so a failed load leaves no partial panel behind.
int LoadPanel(int parent, const char* fileName, int panelId) {
    if (!QApplication::instance())
        return failLoad(QStringLiteral("the user interface has not been started"));
    if (!fileName || !*fileName)
        return failLoad(QStringLiteral("no file name given"));
    QWidget* parentWidget = nullptr;
    // Parent 0 makes a window of its own; otherwise the form becomes a child widget of that panel
    // and is deleted with it.
    if (parent != 0) {
        parentWidget = panelWidget(parent);
        if (!parentWidget)
            return failLoad(QStringLiteral("parent panel %1 does not exist").arg(parent));
    }
    QString path = QString::fromLocal8Bit(fileName);
    if (QFileInfo(path).isRelative())
        path = findBesideProgram(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return failLoad(QStringLiteral("%1: cannot be read: %2").arg(path, file.errorString()));
    const QByteArray xml = file.readAll();
    // Checked before the toolkit's loader sees it, so that an empty file, a wrong root element or
    // broken XML each gets a message of its own.
    if (const QString why = checkWellFormed(xml); !why.isEmpty())
        return failLoad(QStringLiteral("%1: %2").arg(path, why));

    FormLoader loader;
    QBuffer buffer;
    buffer.setData(xml);
    buffer.open(QIODevice::ReadOnly);
    QWidget* root = loader.load(&buffer, parentWidget);
    // Tested before root, because a form with an unknown class inside can still produce a root
    // widget. If there is none, deleting null does nothing.
    if (!loader.unknownClass.isEmpty()) {
        delete root;
        return failLoad(
            QStringLiteral("%1: unknown control class %2").arg(path, loader.unknownClass));
    }
    if (!root)
        return failLoad(QStringLiteral("%1: %2").arg(path, loader.errorString()));

    bool ok = false;
    // A root without the property fails the conversion and is refused like one with the wrong
    // number.
    const int rootId = root->property("panelId").toInt(&ok);
    if (!ok || rootId != panelId) {
        delete root;
        return failLoad(
            QStringLiteral("%1: holds no panel with identifier %2").arg(path).arg(panelId));
    }

    Panel panel;
    panel.handle = nextHandle;
    panel.root = root;
    // Searches all levels, so controls inside group boxes or layouts' containers are found as
    // well.
    const QList<QWidget*> all = root->findChildren<QWidget*>();
    for (QWidget* w : all) {
        const QVariant idProp = w->property("ctrlId");
        // Widgets without an identifier, such as plain captions, stay on the panel but cannot be
        // reached through the functions here.
        if (!idProp.isValid())
            continue;
        const int id = idProp.toInt(&ok);
        const QString name = w->objectName();
        if (!ok || id <= 0) {
            delete root;
            return failLoad(QStringLiteral("%1: control %2 has an invalid identifier \"%3\"")
                                .arg(path, name, idProp.toString()));
        }
        if (panel.controls.count(id)) {
            // Composed before root is deleted, since it reads the name of the other widget, which
            // goes with root.
            const QString why = QStringLiteral("%1: controls %2 and %3 share the identifier %4")
                                    .arg(path, panel.controls[id].widget->objectName(), name)
                                    .arg(id);
            delete root;
            return failLoad(why);
        }
        Control c;
        c.id = id;
        c.kind = kindOf(w);
        c.widget = w;
        const QString cb = w->property("callback").toString();
        if (!cb.isEmpty()) {
            // Resolved now, so that a misspelled callback name fails the load instead of leaving a
            // control that does nothing.
            c.callback = callbackNamed(cb);
            if (!c.callback) {
                delete root;
                return failLoad(QStringLiteral("%1: control %2 names the unknown callback %3")
                                    .arg(path, name, cb));
            }
        }
        panel.controls[id] = c;
    }

    // The handle is used up only here, after the last check, so failed loads leave no gaps in the
    // numbering.
    const int handle = nextHandle++;
    // A second pass, once the whole form is accepted: from here on nothing fails. Events that
    // arrive before the panel is in the map find no control and are ignored.
    for (auto& [id, c] : panel.controls) {
        QWidget* w = c.widget;
        if (c.kind == Kind::List)
            hookList(static_cast<QListWidget*>(w));
        // An indicator's number is kept in a property because its check box knows only on and off.
        // It starts as 1 or 0, from the state in the form.
        if (c.kind == Kind::Indicator)
            w->setProperty("rteValue", static_cast<QCheckBox*>(w)->isChecked() ? 1 : 0);
        if (!c.callback)
            continue;
        // The widget owns its filter, so the two go together.
        w->installEventFilter(new ControlEvents(handle, id, w));
        // A plain copy for the lambdas, since capturing a structured binding is not allowed before
        // C++20.
        const int cid = id;
        switch (c.kind) {
        case Kind::Button:
            QObject::connect(static_cast<QAbstractButton*>(w), &QAbstractButton::clicked, w,
                             [handle, cid] { deliver(handle, cid, EVENT_COMMIT); });
            break;
        case Kind::Timer:
            QObject::connect(static_cast<TimerControl*>(w), &TimerControl::ticked, w,
                             [handle, cid] { deliver(handle, cid, EVENT_TIMER_TICK); });
            break;
        case Kind::Knob:
            // Connected after the form has set its initial value, so loading causes no event.
            // SetCtrlVal blocks signals, so this reports turns by the user.
            QObject::connect(static_cast<QDial*>(w), &QDial::valueChanged, w,
                             [handle, cid] { deliver(handle, cid, EVENT_VAL_CHANGED); });
            break;
        default: break;
        }
    }
    // A form without this property gives 0, which leaves the close box with its usual effect.
    const int closeControl = root->property("closeCtrl").toInt();
    root->installEventFilter(new PanelEvents(handle, closeControl, root));
    panel.handle = handle;
    panel.closeControl = closeControl;
    panels[handle] = std::move(panel);
    loadError.clear();
    loadErrorUtf8.clear();
    return handle;
}

int DisplayPanel(int panel) {
    QWidget* w = panelWidget(panel);
    if (!w)
        return RTE_ERR_BAD_PANEL;
    w->show();
    w->raise();
    w->activateWindow();
    return RTE_OK;
}

// Looks in the map directly rather than through findPanel, so that the entry of a panel whose
// window has already gone can be removed too.
int DiscardPanel(int panel) {
    auto it = panels.find(panel);
    if (it == panels.end())
        return RTE_ERR_BAD_PANEL;
    QWidget* root = it->second.root;
    // Erased before the widgets are deleted: losing focus or closing during the deletion sends
    // events to the filters, which then find no panel and call nothing.
    panels.erase(it);
    delete root;
    return RTE_OK;
}

// Blocks until QuitUserInterface ends the event loop, and returns the code given there.
int RunUserInterface() {
    if (!QApplication::instance())
        return RTE_ERR_NOT_INITIALIZED;
    return QApplication::exec();
}

// Only takes effect on a running event loop; called before RunUserInterface it does not prevent
// the loop from starting.
int QuitUserInterface(int code) {
    if (!QApplication::instance())
        return RTE_ERR_NOT_INITIALIZED;
    QCoreApplication::exit(code);
    return RTE_OK;
}

int SetPanelAttribute(int panel, int attribute, int) {
    if (!findPanel(panel))
        return RTE_ERR_BAD_PANEL;
    return attribute == ATTR_PANEL_SETTING_622 ? RTE_OK : RTE_ERR_BAD_ATTRIBUTE;
}

int SetSystemAttribute(int attribute, int) {
    return attribute == ATTR_SYSTEM_SETTING_1420 ? RTE_OK : RTE_ERR_BAD_ATTRIBUTE;
}

// The other form, for int, is built on this one. The output is written only when RTE_OK is
// returned.
int GetCtrlVal(int panel, int control, double* value) {
    int st;
    QWidget* w = widgetOf(panel, control, &st);
    if (!w)
        return st;
    if (!value)
        return RTE_ERR_BAD_ARGUMENT;
    // widgetOf has just found this control, so the lookup cannot give null.
    switch (findControl(panel, control)->kind) {
    case Kind::Knob: *value = static_cast<QDial*>(w)->value(); return RTE_OK;
    case Kind::Numeric: *value = static_cast<QSpinBox*>(w)->value(); return RTE_OK;
    case Kind::DoubleNumeric: *value = static_cast<QDoubleSpinBox*>(w)->value(); return RTE_OK;
    case Kind::Indicator: *value = w->property("rteValue").toInt(); return RTE_OK;
    case Kind::Ring: {
        auto* box = static_cast<QComboBox*>(w);
        bool ok = false;
        // With nothing selected the index is -1, ringValue fails, and the caller gets
        // RTE_ERR_BAD_INDEX.
        const int v = ringValue(box, box->currentIndex(), &ok);
        if (!ok)
            return RTE_ERR_BAD_INDEX;
        *value = v;
        return RTE_OK;
    }
    default: return RTE_ERR_BAD_VALUE_TYPE;
    }
}

// Rounds to the nearest integer, halves away from zero: 2.5 gives 3 and -2.5 gives -3.
int GetCtrlVal(int panel, int control, int* value) {
    if (!value)
        return RTE_ERR_BAD_ARGUMENT;
    double d = 0;
    const int st = GetCtrlVal(panel, control, &d);
    if (st < 0)
        return st;
    *value = static_cast<int>(std::lround(d));
    return RTE_OK;
}

int SetCtrlVal(int panel, int control, double value) {
    int st;
    QWidget* w = widgetOf(panel, control, &st);
    if (!w)
        return st;
    // Refused before any conversion: NaN would pass through the clamp below, and converting it to
    // int is undefined.
    if (!std::isfinite(value))
        return RTE_ERR_BAD_ARGUMENT;
    // Keeps the program's own change from coming back to it as EVENT_VAL_CHANGED.
    const QSignalBlocker block(w);
    const auto asInt = [value] {
        // Clamped before the cast, since converting a double outside int's range is undefined:
        // 1e12 becomes 2147483647.
        return static_cast<int>(std::clamp(std::round(value), -2147483648.0, 2147483647.0));
    };
    switch (findControl(panel, control)->kind) {
    case Kind::Knob: static_cast<QDial*>(w)->setValue(asInt()); return RTE_OK;
    case Kind::Numeric: static_cast<QSpinBox*>(w)->setValue(asInt()); return RTE_OK;
    case Kind::DoubleNumeric: static_cast<QDoubleSpinBox*>(w)->setValue(value); return RTE_OK;
    case Kind::Indicator:
        // The full number is kept for GetCtrlVal while the lamp shows only zero or not: 3 lights
        // it and reads back as 3; 0.4 rounds to 0 and turns it off.
        w->setProperty("rteValue", asInt());
        static_cast<QCheckBox*>(w)->setChecked(asInt() != 0);
        return RTE_OK;
    case Kind::Ring: {
        auto* box = static_cast<QComboBox*>(w);
        for (int i = 0; i < box->count(); ++i) {
            bool ok = false;
            // A failed conversion gives 0, so without the test of ok, setting 0 would select the
            // first item whose text is no number. Of several items with the same value the first
            // is taken; if none matches, the selection stays.
            if (ringValue(box, i, &ok) == asInt() && ok) {
                box->setCurrentIndex(i);
                return RTE_OK;
            }
        }
        return RTE_ERR_BAD_VALUE_TYPE;
    }
    default: return RTE_ERR_BAD_VALUE_TYPE;
    }
}

int SetCtrlVal(int panel, int control, int value) {
    // Every int is exact as a double, so nothing is lost on the way.
    return SetCtrlVal(panel, control, static_cast<double>(value));
}

// The three overloads divide the attributes by value type. An attribute that belongs to another
// overload gives RTE_ERR_BAD_VALUE_TYPE; an unknown one, or one the control does not have, gives
// RTE_ERR_BAD_ATTRIBUTE.
int SetCtrlAttribute(int panel, int control, int attribute, int value) {
    int st;
    QWidget* w = widgetOf(panel, control, &st);
    if (!w)
        return st;
    const Kind kind = findControl(panel, control)->kind;
    switch (attribute) {
    // Dimmed is the opposite of enabled: any value but 0 disables the widget, whatever its kind.
    case ATTR_DIMMED: w->setEnabled(value == 0); return RTE_OK;
    case ATTR_ENABLED:
        if (kind != Kind::Timer)
            return RTE_ERR_BAD_ATTRIBUTE;
        static_cast<TimerControl*>(w)->setTimerEnabled(value != 0);
        return RTE_OK;
    case ATTR_INTERVAL:
        // An interval may be given as whole seconds; the cast picks the overload for double, which
        // does the work.
        return SetCtrlAttribute(panel, control, attribute, static_cast<double>(value));
    case ATTR_LABEL_TEXT: return RTE_ERR_BAD_VALUE_TYPE;
    default: return RTE_ERR_BAD_ATTRIBUTE;
    }
}

int SetCtrlAttribute(int panel, int control, int attribute, double value) {
    int st;
    QWidget* w = widgetOf(panel, control, &st);
    if (!w)
        return st;
    if (attribute != ATTR_INTERVAL)
        return attribute == ATTR_DIMMED || attribute == ATTR_ENABLED || attribute == ATTR_LABEL_TEXT
                   ? RTE_ERR_BAD_VALUE_TYPE
                   : RTE_ERR_BAD_ATTRIBUTE;
    if (findControl(panel, control)->kind != Kind::Timer)
        return RTE_ERR_BAD_ATTRIBUTE;
    // On a running timer this also starts the count again from now.
    static_cast<TimerControl*>(w)->setInterval(value);
    return RTE_OK;
}

int SetCtrlAttribute(int panel, int control, int attribute, const char* value) {
    int st;
    QWidget* w = widgetOf(panel, control, &st);
    if (!w)
        return st;
    if (attribute != ATTR_LABEL_TEXT)
        return attribute == ATTR_DIMMED || attribute == ATTR_ENABLED || attribute == ATTR_INTERVAL
                   ? RTE_ERR_BAD_VALUE_TYPE
                   : RTE_ERR_BAD_ATTRIBUTE;
    if (!value)
        return RTE_ERR_BAD_ARGUMENT;
    auto* button = qobject_cast<QAbstractButton*>(w);
    if (!button)
        return RTE_ERR_BAD_ATTRIBUTE;
    // The label comes in with "__" before its shortcut letter and has to be rewritten for the
    // toolkit.
    button->setText(toQtLabel(QString::fromUtf8(value)));
    return RTE_OK;
}

int GetCtrlAttribute(int panel, int control, int attribute, int* value) {
    int st;
    QWidget* w = widgetOf(panel, control, &st);
    if (!w)
        return st;
    if (!value)
        return RTE_ERR_BAD_ARGUMENT;
    switch (attribute) {
    // The toolkit counts a widget as disabled when one of its parents is, so a control can read as
    // dimmed without having been dimmed itself.
    case ATTR_DIMMED: *value = w->isEnabled() ? 0 : 1; return RTE_OK;
    case ATTR_ENABLED:
        if (auto* t = qobject_cast<TimerControl*>(w)) {
            *value = t->timerEnabled() ? 1 : 0;
            return RTE_OK;
        }
        return RTE_ERR_BAD_ATTRIBUTE;
    default: return RTE_ERR_BAD_ATTRIBUTE;
    }
}

int GetCtrlAttribute(int panel, int control, int attribute, double* value) {
    int st;
    QWidget* w = widgetOf(panel, control, &st);
    if (!w)
        return st;
    if (!value)
        return RTE_ERR_BAD_ARGUMENT;
    auto* t = qobject_cast<TimerControl*>(w);
    if (attribute != ATTR_INTERVAL || !t)
        return RTE_ERR_BAD_ATTRIBUTE;
    *value = t->interval();
    return RTE_OK;
}

// The size counts the terminating zero: a button shown as "&Stop" gives "__Stop", which needs 7
// bytes. A smaller buffer is left untouched.
int GetCtrlAttribute(int panel, int control, int attribute, char* buffer, int bufferSize) {
    int st;
    QWidget* w = widgetOf(panel, control, &st);
    if (!w)
        return st;
    if (!buffer || bufferSize <= 0)
        return RTE_ERR_BAD_ARGUMENT;
    auto* button = qobject_cast<QAbstractButton*>(w);
    if (attribute != ATTR_LABEL_TEXT || !button)
        return RTE_ERR_BAD_ATTRIBUTE;
    const QByteArray text = fromQtLabel(button->text()).toUtf8();
    if (text.size() + 1 > bufferSize)
        return RTE_ERR_BUFFER_TOO_SMALL;
    // The extra byte copies the zero that QByteArray keeps after its data.
    std::memcpy(buffer, text.constData(), static_cast<std::size_t>(text.size()) + 1);
    return RTE_OK;
}

namespace {
// Narrows widgetOf to text boxes: a control of another kind gives null, with
// RTE_ERR_BAD_VALUE_TYPE as the status.
QPlainTextEdit* textBox(int panel, int control, int* status) {
    QWidget* w = widgetOf(panel, control, status);
    if (!w)
        return nullptr;
    auto* box = qobject_cast<QPlainTextEdit*>(w);
    if (!box)
        *status = RTE_ERR_BAD_VALUE_TYPE;
    return box;
}

QListWidget* listBox(int panel, int control, int* status) {
    QWidget* w = widgetOf(panel, control, status);
    if (!w)
        return nullptr;
    auto* list = qobject_cast<QListWidget*>(w);
    if (!list)
        *status = RTE_ERR_BAD_VALUE_TYPE;
    return list;
}

int lineCount(QPlainTextEdit* box) {
    QTextDocument* doc = box->document();
    // An empty document still has one block, which is reported as no lines. Otherwise each block
    // is a line, so "a" with a line feed after it counts two.
    return doc->isEmpty() ? 0 : doc->blockCount();
}
} // namespace

int ResetTextBox(int panel, int control, const char* text) {
    int st;
    QPlainTextEdit* box = textBox(panel, control, &st);
    if (!box)
        return st;
    if (!text)
        return RTE_ERR_BAD_ARGUMENT;
    const QSignalBlocker block(box);
    // Latin-1 maps each byte to the character of the same number, which lets GetTextBoxLine give
    // the bytes back.
    box->setPlainText(QString::fromLatin1(text));
    return RTE_OK;
}

int GetNumTextBoxLines(int panel, int control, int* lines) {
    int st;
    QPlainTextEdit* box = textBox(panel, control, &st);
    if (!box)
        return st;
    if (!lines)
        return RTE_ERR_BAD_ARGUMENT;
    *lines = lineCount(box);
    return RTE_OK;
}

int GetTextBoxLineLength(int panel, int control, int line, int* length) {
    int st;
    QPlainTextEdit* box = textBox(panel, control, &st);
    if (!box)
        return st;
    if (!length)
        return RTE_ERR_BAD_ARGUMENT;
    if (line < 0 || line >= lineCount(box))
        return RTE_ERR_BAD_INDEX;
    *length = box->document()->findBlockByNumber(line).text().size();
    return RTE_OK;
}

int GetTextBoxLine(int panel, int control, int line, char* buffer, int bufferSize) {
    int st;
    QPlainTextEdit* box = textBox(panel, control, &st);
    if (!box)
        return st;
    if (!buffer || bufferSize <= 0)
        return RTE_ERR_BAD_ARGUMENT;
    if (line < 0 || line >= lineCount(box))
        return RTE_ERR_BAD_INDEX;
    // The block's own text, not the document's plain-text export, which
    // would turn a no-break space (byte 0xA0) into a space.
    const QString text = box->document()->findBlockByNumber(line).text();
    // Checked before anything is written, like the characters below, so on an error the buffer
    // keeps its old contents.
    if (text.size() + 1 > bufferSize)
        return RTE_ERR_BUFFER_TOO_SMALL;
    for (const QChar c : text)
        if (c.unicode() > 0xFF)
            return RTE_ERR_NOT_ONE_BYTE;
    for (int i = 0; i < text.size(); ++i)
        buffer[i] = static_cast<char>(text.at(i).unicode());
    buffer[text.size()] = '\0';
    return RTE_OK;
}

int IsListItemChecked(int panel, int control, int index, int* checked) {
    int st;
    QListWidget* list = listBox(panel, control, &st);
    if (!list)
        return st;
    if (!checked)
        return RTE_ERR_BAD_ARGUMENT;
    if (index < 0 || index >= list->count())
        return RTE_ERR_BAD_INDEX;
    *checked = list->item(index)->checkState() == Qt::Checked ? 1 : 0;
    return RTE_OK;
}

int CheckListItem(int panel, int control, int index, int checked) {
    int st;
    QListWidget* list = listBox(panel, control, &st);
    if (!list)
        return st;
    if (index < 0 || index >= list->count())
        return RTE_ERR_BAD_INDEX;
    // Signals are blocked, so the handler installed by hookList does not run, and the exclusive
    // rule has to be applied again just below.
    const QSignalBlocker block(list);
    list->item(index)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    // Unchecking leaves the other items alone, so an exclusive list may have no item checked.
    if (checked && list->property("exclusiveCheck").toBool())
        for (int i = 0; i < list->count(); ++i)
            if (i != index)
                list->item(i)->setCheckState(Qt::Unchecked);
    return RTE_OK;
}

int SetCtrlIndex(int panel, int control, int index) {
    int st;
    QListWidget* list = listBox(panel, control, &st);
    if (!list)
        return st;
    if (index < 0 || index >= list->count())
        return RTE_ERR_BAD_INDEX;
    // The selection moves without the list's signals, as with the other changes made by the
    // program.
    const QSignalBlocker block(list);
    list->setCurrentRow(index);
    return RTE_OK;
}

// With no current row this writes -1 and still returns RTE_OK, so the caller has to test the index
// before using it.
int GetCtrlIndex(int panel, int control, int* index) {
    int st;
    QListWidget* list = listBox(panel, control, &st);
    if (!list)
        return st;
    if (!index)
        return RTE_ERR_BAD_ARGUMENT;
    *index = list->currentRow();
    return RTE_OK;
}

int GetNumListItems(int panel, int control, int* count) {
    int st;
    QListWidget* list = listBox(panel, control, &st);
    if (!list)
        return st;
    if (!count)
        return RTE_ERR_BAD_ARGUMENT;
    *count = list->count();
    return RTE_OK;
}

// Null texts are shown as empty ones. With a handler set, the handler gets the texts and no window
// opens.
int MessagePopup(const char* title, const char* message) {
    if (!QApplication::instance())
        return RTE_ERR_NOT_INITIALIZED;
    const QString t = QString::fromUtf8(title ? title : "");
    const QString m = QString::fromUtf8(message ? message : "");
    if (popupHandler) {
        popupHandler(t, m);
        return RTE_OK;
    }
    QWidget* parent = QApplication::activeWindow();
    QMessageBox box(QMessageBox::NoIcon, t, m, QMessageBox::Ok, parent);
    box.setWindowModality(Qt::ApplicationModal);
    // Runs an event loop of its own until the operator dismisses the box, so timers and other
    // events go on being handled during this call.
    box.exec();
    return RTE_OK;
}
