#pragma once

// The program's own control classes, which its forms may name besides Qt's
// (QPushButton, QSpinBox, QDoubleSpinBox, QComboBox, QPlainTextEdit,
// QListWidget, QLabel) and the engine's timer control. Registered before a
// form that names them is loaded; a class no one registered is a load
// failure. This is the hook for the windows of the program, and speaks Qt.
//
// Each class is one of the engine's kinds, and the engine treats it as that
// kind's Qt class: CTRL_KNOB a QDial (its value), CTRL_INDICATOR a
// QCheckBox whose value only the program sets, CTRL_RING a QComboBox of
// labelled values. A ring class may offer an invokable
// `bool choose(int value)`: SetCtrlVal calls it with a value that none of
// its items has, and succeeds when it returns true.

#include <QString>
#include <functional>

class QWidget;

namespace rte {

using ControlFactory = std::function<QWidget*(QWidget* parent)>;
void registerControlClass(const QString& className, int kind, ControlFactory make);

// An attribute of the program's own (a number of its own, 20000 or more) on
// controls of a registered class: SetCtrlAttribute and GetCtrlAttribute with
// an int write and read the widget's property of that name.
void registerControlAttribute(const QString& className, int attribute, const char* property);

} // namespace rte
