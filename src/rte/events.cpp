#include "events.h"

#include "commands.h"
#include "timercontrol.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QCursor>
#include <QDial>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

namespace rte {
namespace {

// A modifier pressed alone is not a key press of its own.
bool isModifierKey(int key) {
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt ||
           key == Qt::Key_Meta || key == Qt::Key_AltGr;
}

int keyCode(const QKeyEvent* e) {
    int code;
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: code = KEY_ENTER; break;
    case Qt::Key_Escape: code = KEY_ESC; break;
    case Qt::Key_Tab:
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

// A clicked button's commit goes before its drawing. The toolkit draws a
// clicked button released at once, before it says the button was clicked,
// and that drawing waits on the window system for the pressed look to be
// taken; the bytes a press sends would wait behind it. So the window's first
// immediate redraw while a button takes a click is made an ordinary one,
// done with the rest of the screen's work once the callback has run (or by
// the event loop of a popup that the callback opens).
class ClickRedraw : public QObject {
public:
    // The next immediate redraw of the button's window waits, until the
    // commit or, if none comes, the event loop's next turn.
    static void hold(QWidget* button) {
        if (!theRedraw)
            theRedraw = new ClickRedraw(QCoreApplication::instance());
        QWidget* window = button->window();
        if (!window->property(kWatched).toBool()) {
            window->installEventFilter(theRedraw);
            window->setProperty(kWatched, true);
        }
        theRedraw->held_ = window;
        QTimer::singleShot(0, theRedraw, [] { theRedraw->held_ = nullptr; });
    }
    // The commit: redraws from here on are the callback's own.
    static void release() {
        if (theRedraw)
            theRedraw->held_ = nullptr;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::UpdateRequest || watched != held_)
            return false;
        held_ = nullptr;
        // The toolkit has usually asked for a redraw already; one more, at
        // the priority of an ordinary redraw, makes sure of it.
        QCoreApplication::postEvent(watched, new QEvent(QEvent::UpdateRequest),
                                    Qt::LowEventPriority);
        return true;
    }

private:
    using QObject::QObject;
    static constexpr char kWatched[] = "kestrapClickRedraw";
    static inline QPointer<ClickRedraw> theRedraw;
    QPointer<QObject> held_;
};

// Turns the toolkit's input events on one control into the engine's events.
class ControlEvents : public QObject {
public:
    ControlEvents(int panel, int control, QObject* parent)
        : QObject(parent), panel_(panel), control_(control) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* w = qobject_cast<QWidget*>(watched);
        Control* c = findControl(panel_, control_);
        if (!w || !c)
            return false;
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: pressed(w, *c, static_cast<QMouseEvent*>(event)); break;
        case QEvent::MouseButtonRelease: released(w, *c, static_cast<QMouseEvent*>(event)); break;
        case QEvent::KeyRelease:
            if (c->kind == Kind::Button && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space)
                ClickRedraw::hold(w);
            break;
        case QEvent::MouseMove: moved(w, *c); break;
        case QEvent::KeyPress: keyPressed(w, static_cast<QKeyEvent*>(event)); break;
        case QEvent::FocusIn: deliver(panel_, control_, EVENT_GOT_FOCUS); break;
        case QEvent::FocusOut: deliver(panel_, control_, EVENT_LOST_FOCUS); break;
        default: break;
        }
        return false;
    }

private:
    void pressed(QWidget* w, Control& c, QMouseEvent* me) {
        if (!w->isEnabled())
            return;
        if (me->button() == Qt::LeftButton) {
            deliver(panel_, control_, EVENT_LEFT_CLICK, panelY(w, me), panelX(w, me));
        } else if (me->button() == Qt::RightButton) {
            c.rightDown = true;
            deliver(panel_, control_, EVENT_RIGHT_CLICK, panelY(w, me), panelX(w, me));
        }
    }

    // A left-button release goes to every control with extended mouse
    // events, wherever on the panel it happens (mouse.cpp); a right-button
    // release only to the control it was pressed on.
    void released(QWidget* w, Control& c, QMouseEvent* me) {
        if (c.kind == Kind::Button && me->button() == Qt::LeftButton)
            ClickRedraw::hold(w);
        if (me->button() != Qt::RightButton)
            return;
        if (c.extended && c.rightDown) {
            // After the control has taken the release.
            const int p = panel_, id = control_;
            QTimer::singleShot(0, w, [p, id] { deliver(p, id, EVENT_RIGHT_BUTTON_RELEASED); });
        }
        c.rightDown = false;
    }

    // At most one pointer report per sampling period, with the position the
    // pointer has when it is sent.
    void moved(QWidget* w, Control& c) {
        if (!c.extended || c.movePending)
            return;
        c.movePending = true;
        const int p = panel_, id = control_;
        QTimer::singleShot(c.samplingMs, w, [p, id] {
            Control* cc = findControl(p, id);
            Panel* pp = findPanel(p);
            if (!cc || !pp || !pp->root)
                return;
            cc->movePending = false;
            const QPoint pos = pp->root->mapFromGlobal(QCursor::pos());
            deliver(p, id, EVENT_POINTER_MOVED, pos.y(), pos.x());
        });
    }

    void keyPressed(QWidget* w, QKeyEvent* ke) {
        if (!w->isEnabled() || isModifierKey(ke->key()))
            return;
        deliver(panel_, control_, EVENT_KEYPRESS, keyCode(ke));
    }

    int panelY(QWidget* w, QMouseEvent* me) const { return toPanel(w, me).y(); }
    int panelX(QWidget* w, QMouseEvent* me) const { return toPanel(w, me).x(); }
    QPoint toPanel(QWidget* w, QMouseEvent* me) const {
        Panel* p = findPanel(panel_);
        const QPoint local = me->position().toPoint();
        return p && p->root ? w->mapTo(p->root, local) : local;
    }
    int panel_;
    int control_;
};

class PanelEvents : public QObject {
public:
    PanelEvents(int panel, int closeControl, QObject* parent)
        : QObject(parent), panel_(panel), closeControl_(closeControl) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Close && closeControl_ > 0) {
            event->ignore();
            deliver(panel_, closeControl_, EVENT_COMMIT);
            return true;
        }
        if (event->type() == QEvent::KeyPress)
            return dialogKey(static_cast<QWidget*>(watched), static_cast<QKeyEvent*>(event));
        return false;
    }

private:
    // A popup (a dialog) answers the keys of a dialog: Esc as its close box,
    // Enter as the button that has the focus, or else its default button.
    // Only keys that no control took reach the panel.
    bool dialogKey(QWidget* root, QKeyEvent* key) {
        if (root->windowModality() == Qt::NonModal || key->modifiers() & ~Qt::KeypadModifier)
            return false;
        if (key->key() == Qt::Key_Escape && closeControl_ > 0) {
            deliver(panel_, closeControl_, EVENT_COMMIT);
            return true;
        }
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            return false;
        auto* button = qobject_cast<QPushButton*>(root->focusWidget());
        if (!button || !root->isAncestorOf(button)) {
            button = nullptr;
            for (QPushButton* b : root->findChildren<QPushButton*>())
                if (b->isDefault())
                    button = b;
        }
        if (!button || !button->isEnabled() || !button->isVisible())
            return false;
        button->click();
        return true;
    }

    int panel_;
    int closeControl_;
};

} // namespace

void connectControlEvents(int panel, Control& control) {
    QWidget* w = control.widget;
    w->installEventFilter(new ControlEvents(panel, control.id, w));
    const int id = control.id;
    switch (control.kind) {
    case Kind::Button:
        QObject::connect(static_cast<QAbstractButton*>(w), &QAbstractButton::clicked, w,
                         [panel, id] {
                             ClickRedraw::release();
                             deliver(panel, id, EVENT_COMMIT);
                         });
        break;
    case Kind::Timer:
        QObject::connect(static_cast<TimerControl*>(w), &TimerControl::ticked, w,
                         [panel, id] { deliver(panel, id, EVENT_TIMER_TICK); });
        break;
    case Kind::Dial:
        QObject::connect(static_cast<QDial*>(w), &QDial::valueChanged, w,
                         [panel, id] { deliver(panel, id, EVENT_VAL_CHANGED); });
        break;
    case Kind::Ring:
        // The operator's choice only: a value the program sets calls nothing.
        QObject::connect(static_cast<QComboBox*>(w), &QComboBox::activated, w,
                         [panel, id] { deliver(panel, id, EVENT_COMMIT); });
        break;
    case Kind::Command:
        // From its menu entry or its shortcut.
        QObject::connect(static_cast<CommandControl*>(w)->action(), &QAction::triggered, w,
                         [panel, id] { deliver(panel, id, EVENT_COMMIT); });
        break;
    case Kind::List:
        // A check mark the operator set or took off; the program's own calls
        // nothing.
        QObject::connect(static_cast<QListWidget*>(w), &QListWidget::itemChanged, w,
                         [panel, id] { deliver(panel, id, EVENT_COMMIT); });
        break;
    default: break;
    }
}

void connectCloseBox(const Panel& panel) {
    panel.root->installEventFilter(new PanelEvents(panel.handle, panel.closeControl, panel.root));
}

} // namespace rte
