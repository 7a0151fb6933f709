#include "startup.h"

#include "board/simboard.h"
#include "callbacks.h"
#include "control/knobs.h"
#include "language.h"
#include "link/frame.h"
#include "monitor/monitor.h"
#include "panel/groups.h"
#include "panel/state.h"
#include "program.h"
#include "rte/fileio.h"
#include "rte/ui.h"
#include "settings.h"
#include "shell.h"
#include "steps/generate.h"

#include <algorithm>
#include <iterator>

int StartPanel(const PanelOptions& options) {
    RegisterPanelCallbacks();
    if (options.callbacks)
        RegisterCallbacks(options.callbacks, options.callbackCount);
    ComPort = 0;
    std::fill(std::begin(SendBuffer), std::end(SendBuffer), 0);
    std::fill(std::begin(PreAngle), std::end(PreAngle), 0);
    std::fill(std::begin(DictBuffer), std::end(DictBuffer), '\0');
    // Before the panel, so that its port selector starts on the board. A
    // system without one still has its real ports.
    if (options.board)
        StartSimulatedBoard();
    panelHandle = LoadPanel(0, options.form.c_str(), PANEL);
    if (panelHandle < 0)
        return panelHandle;
    // Before the window shows, so that it opens where and as it was left,
    // speaking the language chosen last.
    RestoreSettings();
    RestoreLanguage();
    if (!options.programFolder.empty())
        SetDir(options.programFolder.c_str());
    OpenStartProgram();
    if (options.board)
        PlaceSimulatedBoardBy(panelHandle, kRunControls, 4);
    DisplayPanel(panelHandle);
    init();
    // Its window is made once the panel stands on the screen: nothing can
    // pass on the line before the operator connects.
    if (options.monitor)
        CallWhenPanelDrawn(panelHandle,
                           [](int panel) { EnableTrafficMonitor(panel, kRunControls, 4); });
    return panelHandle;
}

void EndPanel() {
    CloseProgram();
    DiscardPanel(panelHandle);
    panelHandle = 0;
}
