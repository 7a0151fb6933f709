#pragma once

// Internal to the engine: the loaded panels and their controls, and the one
// way every operation finds the control it is asked about.

#include "ui.h"

#include <QMetaProperty>
#include <QPointer>
#include <QWidget>
#include <map>
#include <vector>

namespace rte {

enum class Kind {
    Button,
    Dial, // a knob: a QDial
    Numeric,
    DoubleNumeric,
    Ring,
    Indicator,
    TextBox,
    List,
    Timer,
    TextMessage,
    Command,
    Other
};

struct Control {
    int id = 0;
    Kind kind = Kind::Other;
    QPointer<QWidget> widget;
    CtrlCallbackPtr callback = nullptr;
    void* callbackData = nullptr;
    // Extended mouse events.
    bool extended = false;
    int samplingMs = 100;
    bool rightDown = false;
    bool movePending = false;
};

struct Panel {
    int handle = 0;
    int closeControl = 0; // the control the close box activates; 0 for none
    QPointer<QWidget> root;
    std::map<int, Control> controls;
    QString textContext;             // where the form's texts are translated: its class
    bool leftReleasePending = false; // its delivery to the controls is on its way
};

Panel* findPanel(int handle);
std::vector<int> panelHandles(); // every loaded panel, oldest first
// The window of the first panel (in handle order) that is shown, other than
// the one given; null when there is none.
QWidget* firstShownPanel(const QWidget* except);
Panel* findPanelOf(const QWidget* window); // the panel whose window it is, or null
Control* findControl(int panel, int control);

// A new panel's handle (> 0), never given before; the panel is then put in
// the table under it (panel.handle). Removing a panel gives back its root
// widget for the caller to destroy (null when it is gone already); false
// when there is no panel with that handle.
int reservePanelHandle();
void addPanel(Panel panel);
bool removePanel(int handle, QWidget** root);

// Finds a control for an operation: on success *found is its entry (with a
// live widget) and RTE_OK is returned; otherwise RTE_ERR_BAD_PANEL or
// RTE_ERR_BAD_CONTROL.
int lookup(int panel, int control, Control** found);

// Runs operation(control) on the control, or returns the status that says
// why there is none. operation returns the operation's status.
template <typename Operation> int withControl(int panel, int control, Operation operation) {
    Control* c = nullptr;
    const int status = lookup(panel, control, &c);
    return status < 0 ? status : operation(*c);
}

// As withControl, for controls that must be of widget class W: any other
// control gives RTE_ERR_BAD_VALUE_TYPE.
template <typename W, typename Operation>
int withWidget(int panel, int control, Operation operation) {
    return withControl(panel, control, [&](Control& c) -> int {
        auto* w = qobject_cast<W*>(c.widget.data());
        return w ? operation(w) : RTE_ERR_BAD_VALUE_TYPE;
    });
}

// The program's own control classes (controlclasses.h): a new widget of a
// registered class, or null; the kind of a widget of one (false for any
// other widget); the name of the property behind one of its attributes, or
// null; that property as the widget's class has it, invalid where it has
// none of that name.
QWidget* makeProgramControl(const QString& className, QWidget* parent);
bool programControlKind(const QWidget* w, Kind* kind);
const char* programAttribute(const QWidget* w, int attribute);
QMetaProperty programProperty(const QWidget* w, int attribute);

// Calls the control's callback (if it has one) through the dispatcher.
void deliver(int panel, int control, int event, int data1 = 0, int data2 = 0);
// As the close box of the first panel that has a close control; without
// one, ends the event loop with 0.
void requestPanelClose();

} // namespace rte
