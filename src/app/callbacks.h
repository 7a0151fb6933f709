#pragma once

#include "rte/ui.h"

// Every control callback of the main panel, by the name the form gives it.
extern const CallbackEntry kCallbackTable[];
extern const int kCallbackCount;

// Every control the logic addresses: its kind and the callback it carries.
// A form without one of them is not this panel.
extern const RequiredControl kRequiredControls[];
extern const int kRequiredControlCount;

// Makes the panel's own control classes, the callbacks and the controls the
// logic needs known to the engine (before the panel is loaded), and lets the
// parts that must hear of each other do so, all in this one place: a lost
// link stops an automatic run, a link that goes down ends a paced move, and
// saved or changed steps are shown in the step list; playback
// shows on the step list, the text box and the notice line, the servos on
// the knobs, and the run timer and the move timer pace runs and moves.
void RegisterPanelCallbacks();

