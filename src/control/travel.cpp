#include "travel.h"

#include "app/panel/state.h"
#include "motion/settings.h"
#include "rte/ui.h"

void ShowTravelLimits() {
    for (const Channel& ch : kChannels) {
        SetCtrlAttribute(panelHandle, ch.knob, ATTR_ALLOWED_MIN, Motion.lowest[ch.channel]);
        SetCtrlAttribute(panelHandle, ch.knob, ATTR_ALLOWED_MAX, Motion.highest[ch.channel]);
    }
}
