/*
 * Readies the panel once it is shown and, on Quit, stops motion before closing the port and ending
 * the event loop.
 */
#include "shell.h"

#include "control/commanded.h"
#include "control/move.h"
#include "motionsettings.h"
#include "panel/groups.h"
#include "panel/state.h"
#include "rte/mouse.h"
#include "rte/rs232.h"
#include "rte/ui.h"
#include "settings.h"

void init() {
    for (int knob : kLinkKnobs)
        EnableExtendedMouseEvents(panelHandle, knob, 0.1);
    SetPanelAttribute(panelHandle, ATTR_PANEL_IGNORED, 0);
    SetSystemAttribute(ATTR_SYSTEM_IGNORED, 0);
    ForgetCommandedAngles();
    // Can put up a message about the settings file; the set-up above is done by then.
    LoadMotionSettings();
}

int QUITCBK(int, int, int event, void*, int, int) {
    if (event != EVENT_COMMIT)
        return 0;
    StopMotion(); // no frame of a move goes out after Quit
    // Reads the values from the panel's controls, so the panel must still be loaded.
    KeepSettings();
    GetCtrlVal(panelHandle, PANEL_COMPORT, &ComPort);
    CloseCom(ComPort);
    QuitUserInterface(0);
    return 0;
}
