// Control values and attributes.

#include "ui.h"

#include "accessible.h"
#include "commands.h"
#include "registry.h"
#include "shown.h"
#include "timercontrol.h"
#include "values.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDial>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QSpinBox>
#include <algorithm>
#include <cmath>
#include <cstring>

using rte::Control;
using rte::Kind;
using rte::withControl;

namespace {

// A ring item's value: its data, or else its text read as a number.
int ringValue(QComboBox* box, int index, bool* ok) {
    // With index -1, as in an empty ring, the data is invalid and the text empty, so the
    // conversion fails and ok comes back false.
    const QVariant data = box->itemData(index);
    if (data.isValid())
        return data.toInt(ok);
    return box->itemText(index).trimmed().toInt(ok);
}

// Rounds halves away from zero (2.5 gives 3, -2.5 gives -3) and clamps before the cast, because
// casting a double outside int's range is undefined: 1e12 becomes 2147483647. NaN would pass
// through the clamp, so callers must keep it out.
int clampedInt(double value) {
    return static_cast<int>(std::clamp(std::round(value), -2147483648.0, 2147483647.0));
}

// The type error for an attribute given a value of the wrong type, or the
// unknown-attribute error.
int wrongType(int attribute) {
    // The attributes listed here exist but take another type than the one given; a new attribute
    // handled by name in the setters belongs in this list too, or a wrong type is reported as an
    // unknown attribute.
    return attribute == ATTR_DIMMED || attribute == ATTR_ENABLED || attribute == ATTR_INTERVAL ||
                   attribute == ATTR_LABEL_TEXT
               ? RTE_ERR_BAD_VALUE_TYPE
               : RTE_ERR_BAD_ATTRIBUTE;
}

// What a control's label is the text of: a button, or a command's action
// (its menu entry); null for a control without a label.
QObject* labelledBy(Control& c) {
    if (auto* button = qobject_cast<QAbstractButton*>(c.widget.data()))
        return button;
    if (auto* command = qobject_cast<CommandControl*>(c.widget.data()))
        return command->action();
    return nullptr;
}

} // namespace

void rte::prepareIndicator(QCheckBox* indicator) {
    // The number is kept beside the check mark, which shows only zero or not zero: SetCtrlVal can
    // store 5 here and GetCtrlVal reads 5 back.
    indicator->setProperty("rteValue", indicator->isChecked() ? 1 : 0);
}

void rte::prepareRing(QComboBox* ring) {
    const QStringList values = ring->property("itemValues").toStringList();
    // Stops at the shorter of the two lists. Items past the end of the values get no data here, so
    // the readers fall back to their text.
    for (int i = 0; i < ring->count() && i < values.size(); ++i)
        ring->setItemData(i, values[i]);
}

int GetCtrlVal(int panel, int control, char* value, int bufferSize) {
    return rte::withWidget<QComboBox>(panel, control, [&](QComboBox* box) -> int {
        if (!value || bufferSize <= 0)
            return RTE_ERR_BAD_ARGUMENT;
        // An empty ring, or one with nothing chosen, has index -1 and so no value to give.
        if (box->currentIndex() < 0)
            return RTE_ERR_BAD_INDEX;
        const QVariant data = box->itemData(box->currentIndex());
        const QByteArray text =
            (data.isValid() ? data.toString() : box->itemText(box->currentIndex())).toUtf8();
        // The extra byte is for the terminator: "abc" needs a buffer of 4. The size counts UTF-8
        // bytes, not characters, and a buffer that is too small is left untouched.
        if (text.size() + 1 > bufferSize)
            return RTE_ERR_BUFFER_TOO_SMALL;
        // QByteArray keeps a zero after its data, so copying one byte more ends the string.
        std::memcpy(value, text.constData(), static_cast<std::size_t>(text.size()) + 1);
        return RTE_OK;
    });
}

int GetCtrlVal(int panel, int control, double* value) {
    return withControl(panel, control, [&](Control& c) -> int {
        if (!value)
            return RTE_ERR_BAD_ARGUMENT;
        QWidget* w = c.widget;
        // The kind stands for the widget's class in the unchecked casts below, so the two must
        // agree. A kind without a case here has no numeric value and gives the type error.
        switch (c.kind) {
        case Kind::Dial: *value = static_cast<QDial*>(w)->value(); return RTE_OK;
        case Kind::Numeric: *value = static_cast<QSpinBox*>(w)->value(); return RTE_OK;
        case Kind::DoubleNumeric: *value = static_cast<QDoubleSpinBox*>(w)->value(); return RTE_OK;
        case Kind::Indicator: *value = w->property("rteValue").toInt(); return RTE_OK;
        case Kind::Ring: {
            auto* box = static_cast<QComboBox*>(w);
            bool ok = false;
            const int v = ringValue(box, box->currentIndex(), &ok);
            // Fails when nothing is chosen and also when the chosen item's value is not a whole
            // number, such as the text "Off".
            if (!ok)
                return RTE_ERR_BAD_INDEX;
            *value = v;
            return RTE_OK;
        }
        default: return RTE_ERR_BAD_VALUE_TYPE;
        }
    });
}

int GetCtrlVal(int panel, int control, int* value) {
    if (!value)
        return RTE_ERR_BAD_ARGUMENT;
    // Reads through the double overload, which loses nothing since a double holds every 32-bit int
    // exactly. A double numeric's value is rounded, 2.5 to 3, and on an error the caller's value
    // is not written.
    double d = 0;
    const int st = GetCtrlVal(panel, control, &d);
    if (st < 0)
        return st;
    *value = static_cast<int>(std::lround(d));
    return RTE_OK;
}

int SetCtrlVal(int panel, int control, double value) {
    return withControl(panel, control, [&](Control& c) -> int {
        // Keeps NaN and the infinities away from clampedInt and the widgets.
        if (!std::isfinite(value))
            return RTE_ERR_BAD_ARGUMENT;
        QWidget* w = c.widget;
        // Holds until the lambda returns, so a value set by the program does not set off what is
        // connected to the widget's own signals.
        const QSignalBlocker block(w);
        switch (c.kind) {
        // Qt brings a value outside the widget's range to the nearest end and the status is still
        // RTE_OK: 120 on a dial from 0 to 100 reads back as 100. The same goes for both spin
        // boxes.
        case Kind::Dial: static_cast<QDial*>(w)->setValue(clampedInt(value)); return RTE_OK;
        case Kind::Numeric: static_cast<QSpinBox*>(w)->setValue(clampedInt(value)); return RTE_OK;
        case Kind::DoubleNumeric: static_cast<QDoubleSpinBox*>(w)->setValue(value); return RTE_OK;
        case Kind::Indicator:
            // The mark follows the rounded number, so 0.4 is stored as 0 and unchecks, while -3 is
            // stored as it is and checks.
            w->setProperty("rteValue", clampedInt(value));
            static_cast<QCheckBox*>(w)->setChecked(clampedInt(value) != 0);
            return RTE_OK;
        case Kind::Ring: {
            auto* box = static_cast<QComboBox*>(w);
            for (int i = 0; i < box->count(); ++i) {
                bool ok = false;
                // A text that is no number converts to 0, so without the test of ok a request for
                // 0 would choose an item such as "Off". The call stands on the left because it is
                // what sets ok.
                if (ringValue(box, i, &ok) == clampedInt(value) && ok) {
                    box->setCurrentIndex(i);
                    return RTE_OK;
                }
            }
            // A value the ring's own class may know without listing it yet.
            bool chosen = false;
            // Looking the method up first lets an ordinary combo box end in the type error without
            // a failed invocation. The call is direct because its answer is needed at once.
            if (box->metaObject()->indexOfMethod("choose(int)") >= 0)
                QMetaObject::invokeMethod(box, "choose", Qt::DirectConnection,
                                          Q_RETURN_ARG(bool, chosen), Q_ARG(int, clampedInt(value)));
            return chosen ? RTE_OK : RTE_ERR_BAD_VALUE_TYPE;
        }
        default: return RTE_ERR_BAD_VALUE_TYPE;
        }
    });
}

int SetCtrlVal(int panel, int control, int value) {
    // The conversion is exact, so both overloads share one set of rules.
    return SetCtrlVal(panel, control, static_cast<double>(value));
}

int SetCtrlVal(int panel, int control, const char* value) {
    if (!value)
        return RTE_ERR_BAD_ARGUMENT;
    return withControl(panel, control, [&](Control& c) -> int {
        // Only a ring takes a string as a value; for other kinds the string goes on to the Text
        // overload, which sets a label.
        if (c.kind != Kind::Ring)
            return SetCtrlVal(panel, control, Text::verbatim(value));
        auto* box = static_cast<QComboBox*>(c.widget.data());
        const QString wanted = QString::fromUtf8(value);
        for (int i = 0; i < box->count(); ++i) {
            const QVariant data = box->itemData(i);
            // Compared as text, not as numbers: "07" does not choose an item whose value is "7".
            // The first match wins.
            if ((data.isValid() ? data.toString() : box->itemText(i)) == wanted) {
                const QSignalBlocker block(box);
                box->setCurrentIndex(i);
                return RTE_OK;
            }
        }
        return RTE_ERR_BAD_VALUE_TYPE;
    });
}

int SetCtrlVal(int panel, int control, const Text& value) {
    return rte::withWidget<QLabel>(panel, control, [&](QLabel* label) {
        // An empty line emptied again stays as it is in every language: a
        // line the program empties before each step costs nothing then.
        if (value.empty() && label->text().isEmpty()) {
            // Both the shown and the kept text must be empty to skip the work; a label that shows
            // nothing but keeps a text that is not empty still goes on to showText.
            const std::optional<rte::Kept> kept = rte::keptText(label, "text");
            if (!kept || kept->text.empty())
                return RTE_OK;
        }
        rte::showText(label, "text", value);
        rte::announceLabel(label);
        return RTE_OK;
    });
}

int SetCtrlAttribute(int panel, int control, int attribute, int value) {
    // Lets a whole number be given for the interval, which the double overload handles.
    if (attribute == ATTR_INTERVAL)
        return SetCtrlAttribute(panel, control, attribute, static_cast<double>(value));
    return withControl(panel, control, [&](Control& c) -> int {
        switch (attribute) {
        // Dimmed is the inverse of Qt's enabled state, so any value but 0 disables the widget.
        case ATTR_DIMMED: c.widget->setEnabled(value == 0); return RTE_OK;
        case ATTR_ENABLED:
            if (c.kind != Kind::Timer)
                return RTE_ERR_BAD_ATTRIBUTE;
            static_cast<TimerControl*>(c.widget.data())->setTimerEnabled(value != 0);
            return RTE_OK;
        default:
            // The program's own properties come after the built-in attributes: first one found as
            // a meta-property, then one known by name. A write that Qt refuses counts as a wrong
            // type.
            if (const QMetaProperty property = rte::programProperty(c.widget, attribute);
                property.isValid())
                return property.write(c.widget, value) ? RTE_OK : RTE_ERR_BAD_VALUE_TYPE;
            if (const char* property = rte::programAttribute(c.widget, attribute))
                return c.widget->setProperty(property, value) ? RTE_OK : RTE_ERR_BAD_VALUE_TYPE;
            return wrongType(attribute);
        }
    });
}

int SetCtrlAttribute(int panel, int control, int attribute, double value) {
    return withControl(panel, control, [&](Control& c) -> int {
        // Only the interval takes a double. One given for ATTR_DIMMED is not converted but
        // reported as a wrong type.
        if (attribute != ATTR_INTERVAL)
            return wrongType(attribute);
        if (c.kind != Kind::Timer)
            return RTE_ERR_BAD_ATTRIBUTE;
        static_cast<TimerControl*>(c.widget.data())->setInterval(value);
        return RTE_OK;
    });
}

int SetCtrlAttribute(int panel, int control, int attribute, const Text& value) {
    return withControl(panel, control, [&](Control& c) -> int {
        if (attribute != ATTR_LABEL_TEXT)
            return wrongType(attribute);
        // For a command the text goes to its action, not to the control's widget.
        QObject* labelled = labelledBy(c);
        if (!labelled)
            return RTE_ERR_BAD_ATTRIBUTE;
        rte::showText(labelled, "text", value, rte::Syntax::Label);
        return RTE_OK;
    });
}

int SetCtrlAttribute(int panel, int control, int attribute, const char* value) {
    // The null is judged inside withControl. Only the label text would take a string, so only
    // there is the null itself the error; for other attributes the type error comes first.
    if (!value)
        return withControl(panel, control, [&](Control&) -> int {
            return attribute == ATTR_LABEL_TEXT ? RTE_ERR_BAD_ARGUMENT : wrongType(attribute);
        });
    // Shown as it stands in every language.
    return SetCtrlAttribute(panel, control, attribute, Text::verbatim(value));
}

int GetCtrlAttribute(int panel, int control, int attribute, int* value) {
    return withControl(panel, control, [&](Control& c) -> int {
        if (!value)
            return RTE_ERR_BAD_ARGUMENT;
        switch (attribute) {
        case ATTR_DIMMED: *value = c.widget->isEnabled() ? 0 : 1; return RTE_OK;
        case ATTR_ENABLED:
            if (auto* t = qobject_cast<TimerControl*>(c.widget.data())) {
                *value = t->timerEnabled() ? 1 : 0;
                return RTE_OK;
            }
            return RTE_ERR_BAD_ATTRIBUTE;
        default:
            if (const char* property = rte::programAttribute(c.widget, attribute)) {
                // When the property does not convert to an int, toInt gives 0, which is written to
                // the caller's value along with the error status.
                bool ok = false;
                *value = c.widget->property(property).toInt(&ok);
                return ok ? RTE_OK : RTE_ERR_BAD_VALUE_TYPE;
            }
            return RTE_ERR_BAD_ATTRIBUTE;
        }
    });
}

int GetCtrlAttribute(int panel, int control, int attribute, double* value) {
    return withControl(panel, control, [&](Control& c) -> int {
        if (!value)
            return RTE_ERR_BAD_ARGUMENT;
        // The cast gives null for a control that is not a timer, so it serves as the kind check as
        // well.
        auto* t = qobject_cast<TimerControl*>(c.widget.data());
        if (attribute != ATTR_INTERVAL || !t)
            return RTE_ERR_BAD_ATTRIBUTE;
        *value = t->interval();
        return RTE_OK;
    });
}

int GetCtrlAttribute(int panel, int control, int attribute, char* buffer, int bufferSize) {
    return withControl(panel, control, [&](Control& c) -> int {
        if (!buffer || bufferSize <= 0)
            return RTE_ERR_BAD_ARGUMENT;
        QObject* labelled = labelledBy(c);
        if (attribute != ATTR_LABEL_TEXT || !labelled)
            return RTE_ERR_BAD_ATTRIBUTE;
        // Read back through labelSource, not from the text the widget or action shows. As in
        // GetCtrlVal, the size is in UTF-8 bytes with the terminator.
        const QByteArray text = rte::labelSource(labelled).toUtf8();
        if (text.size() + 1 > bufferSize)
            return RTE_ERR_BUFFER_TOO_SMALL;
        std::memcpy(buffer, text.constData(), static_cast<std::size_t>(text.size()) + 1);
        return RTE_OK;
    });
}

int SetActiveCtrl(int panel, int control) {
    return withControl(panel, control, [&](Control& c) -> int {
        // Qt accepts setFocus on a disabled widget without moving the focus then, so the caller is
        // told by the status instead.
        if (!c.widget->isEnabled() || c.widget->focusPolicy() == Qt::NoFocus)
            return RTE_ERR_BAD_VALUE_TYPE;
        c.widget->setFocus(Qt::OtherFocusReason);
        return RTE_OK;
    });
}
