#pragma once

// Gives each knob its channel's travel limits (motion/settings.h) as the
// part of its scale the operator may turn it to; the whole scale for a
// channel without limits. Sends nothing and moves no knob.
void ShowTravelLimits();
