/*
 * Pairs each class name with a control kind and a function that makes the widget, which a non-null
 * parent then owns.
 */
#include "register.h"

#include "panel/controls.h"
#include "portselector.h"
#include "rte/controlclasses.h"
#include "rte/ui.h"
#include "widgets.h"

void RegisterPanelWidgets() {
    rte::registerControlClass(QStringLiteral("Knob"), CTRL_KNOB,
                              [](QWidget* parent) { return new Knob(parent); });
    // Either limit may be set first, since the knob moves the other rather than let them cross: a
    // minimum of 120 set on 0 to 90 gives 120 to 120.
    rte::registerControlAttribute(QStringLiteral("Knob"), ATTR_ALLOWED_MIN, "allowedMinimum");
    rte::registerControlAttribute(QStringLiteral("Knob"), ATTR_ALLOWED_MAX, "allowedMaximum");
    rte::registerControlAttribute(QStringLiteral("Knob"), ATTR_SENT_VALUE, "sentValue");
    rte::registerControlClass(QStringLiteral("Led"), CTRL_INDICATOR,
                              [](QWidget* parent) { return new Led(parent); });
    rte::registerControlClass(QStringLiteral("PortSelector"), CTRL_RING,
                              [](QWidget* parent) { return new PortSelector(parent); });
}
