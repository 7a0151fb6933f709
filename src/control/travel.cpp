/*
 * Copies each channel's lowest and highest angle onto its knob; limits changed later need another
 * call.
 */
#include "travel.h"

#include "motion/settings.h"
#include "panel/state.h"
#include "rte/ui.h"

void ShowTravelLimits() {
    for (const Channel& ch : kChannels) {
        SetCtrlAttribute(panelHandle, ch.knob, ATTR_ALLOWED_MIN, Motion.lowest[ch.channel]);
        SetCtrlAttribute(panelHandle, ch.knob, ATTR_ALLOWED_MAX, Motion.highest[ch.channel]);
    }
}
