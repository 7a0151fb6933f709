#pragma once

// Internal to the engine: the loaded panels and their controls.

#include "ui.h"

#include <QPointer>
#include <QWidget>
#include <map>

namespace rte {

enum class Kind {
    Button,
    Knob,
    Numeric,
    DoubleNumeric,
    Ring,
    Indicator,
    TextBox,
    List,
    Timer,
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
    bool leftReleasePending = false; // its delivery to the controls is on its way
};

Panel* findPanel(int handle);
Panel* findPanelOf(const QWidget* window); // the panel whose window it is, or null
Control* findControl(int panel, int control);
// Calls the control's callback (if it has one) through the dispatcher.
void deliver(int panel, int control, int event, int data1 = 0, int data2 = 0);
// As the close box of the first panel that has a close control; without
// one, ends the event loop with 0.
void requestPanelClose();

} // namespace rte
