#include "stepfile.h"

#include "app/controls.h"
#include "app/shell.h"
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

StepFileState ReadStepText(int step, char text[DICT_BUFFER_SIZE], bool* longer) {
    char path[STEP_PATH_SIZE];
    StepFilePath(step, path);
    std::memset(text, 0, DICT_BUFFER_SIZE);
    if (longer)
        *longer = false;
    const int file = OpenFile(path, VAL_READ_ONLY, VAL_OPEN_AS_IS, VAL_BINARY);
    if (file == RTE_ERR_NOT_REGULAR_FILE)
        return STEP_FILE_NOT_A_FILE;
    if (file <= 0)
        return GetFileKind(path) == FILE_KIND_NONE ? STEP_FILE_MISSING : STEP_FILE_UNREADABLE;
    // One byte more than is kept tells a longer line from one that fits.
    const int n = ReadLine(file, text, MAX_STEP_TEXT + 1);
    CloseFile(file);
    if (n < 0 && n != RTE_ERR_EOF) {
        std::memset(text, 0, DICT_BUFFER_SIZE);
        return STEP_FILE_UNREADABLE;
    }
    if (n > MAX_STEP_TEXT) {
        // A carriage return there is the line's end in a CR LF file.
        if (longer)
            *longer = text[MAX_STEP_TEXT] != '\r';
        text[MAX_STEP_TEXT] = '\0';
    }
    return STEP_FILE_READ;
}
