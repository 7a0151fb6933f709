#include "callbacks.h"
#include "language.h"
#include "panel/groups.h"
#include "panel/state.h"
#include "program.h"
#include "settings.h"
#include "shell.h"

#include "app/monitor/monitor.h"
#include "board/simboard.h"
#include "rte/ui.h"

#include <cstdio>

int main(int, char* argv[]) {
    SetProgramName("kestrap", "Kestrap");
    if (InitCVIRTEEx(nullptr, argv, nullptr) == 0) {
        // The toolkit's own advice (to reinstall) would be wrong here.
        std::fprintf(stderr,
                     "kestrap: no display was found (%s): start the panel from a desktop "
                     "session, or set DISPLAY to a running X display (for example "
                     "DISPLAY=:0 kestrap)\n",
                     InitErrorText());
        return -1;
    }
    RegisterPanelCallbacks();
    // Before the panel, so that its port selector starts on the board. A
    // system without one still has its real ports.
    StartSimulatedBoard();
    panelHandle = LoadPanel(0, "Kestrap.uir", PANEL);
    if (panelHandle < 0) {
        // Without this line a broken installation would end silently.
        std::fprintf(stderr, "kestrap: cannot load the panel: %s\n", LoadErrorText());
        return -1;
    }
    // Before the window shows, so that it opens where and as it was left,
    // speaking the language chosen last.
    RestoreSettings();
    RestoreLanguage();
    OpenStartProgram();
    PlaceSimulatedBoardBy(panelHandle, kRunControls, 4);
    DisplayPanel(panelHandle);
    init();
    EnableTrafficMonitor(panelHandle, kRunControls, 4);
    RunUserInterface();
    CloseProgram();
    DiscardPanel(panelHandle);
    return 0;
}
