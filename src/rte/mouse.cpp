#include "mouse.h"

#include "registry.h"

#include <QWidget>
#include <cmath>

using namespace rte;

int EnableExtendedMouseEvents(int panel, int control, double samplingPeriod) {
    if (!findPanel(panel))
        return RTE_ERR_BAD_PANEL;
    Control* c = findControl(panel, control);
    if (!c || !c->widget)
        return RTE_ERR_BAD_CONTROL;
    if (!std::isfinite(samplingPeriod) || samplingPeriod <= 0)
        return RTE_ERR_BAD_ARGUMENT;
    c->extended = true;
    c->samplingMs = static_cast<int>(std::clamp(std::round(samplingPeriod * 1000), 1.0, 60000.0));
    // Pointer moves over the control are reported even with no button held.
    c->widget->setMouseTracking(true);
    return RTE_OK;
}
