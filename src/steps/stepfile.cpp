#include "stepfile.h"

#include "app/panel/controls.h"
#include "app/panel/state.h"
#include "rte/fileio.h"
#include "rte/ui.h"

#include <cstring>

void StepFilePath(int step, char path[STEP_PATH_SIZE]) {
    static const char kTemplate[STEP_PATH_SIZE] = {
        'C', 'O', 'D', 'E', kPathSeparator, '0', '1', '.', 'p', 'a', 'v', 'r', 'e', '\0'};
    std::memcpy(path, kTemplate, STEP_PATH_SIZE);
    path[5] = static_cast<char>(48 + step / 10);
    path[6] = static_cast<char>(48 + step % 10);
}

int CurrentStep() {
    for (int i = 0; i < STEP_COUNT; ++i) {
        int checked = 0;
        IsListItemChecked(panelHandle, PANEL_STEPLIST, i, &checked);
        if (checked)
            return i;
    }
    return NO_STEP_CHECKED;
}

void RemoveInterruptedSaves() {
    for (int step = 0; step <= NO_STEP_CHECKED; ++step) {
        char path[STEP_PATH_SIZE];
        StepFilePath(step, path);
        RemoveInterruptedWrites(path);
    }
}
