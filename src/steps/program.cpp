/*
 * Reads step files whole and passes changes of several steps to ChangeFolderFiles as one batch, so
 * one failure gives one message and a false result. The rest keeps the panel in line with the
 * files: a single hook announces bulk changes, and MakeCurrent moves the check mark and then
 * refreshes the save target.
 */
#include "program.h"

#include "panel/controls.h"
#include "panel/state.h"
#include "rte/fileio.h"
#include "rte/ui.h"
#include "stepfile.h"
#include "store.h"

#include <cstring>

namespace {

const char kStepsFolder[] = "CODE";

StepsChangedHook changedHook = nullptr;

// A step's file name inside CODE.
std::string fileName(int step) {
    char path[STEP_PATH_SIZE];
    StepFilePath(step, path);
    // Skips "CODE" and the separator, five characters, so step 0 gives "00.pavre".
    return path + std::strlen(kStepsFolder) + 1;
}

} // namespace

StepContent StepFileContent(int step) {
    char path[STEP_PATH_SIZE];
    StepFilePath(step, path);
    StepContent c;
    const int n = ReadSmallFile(path, MAX_STEP_FILE, &c.bytes);
    // An empty file reads as 0 bytes and is still Bytes; only a missing file counts as Absent.
    if (n >= 0)
        c.state = StepContent::Bytes;
    else
        c.state = n == RTE_ERR_NO_SUCH_FILE ? StepContent::Absent : StepContent::Unreadable;
    if (c.state != StepContent::Bytes)
        c.bytes.clear();
    return c;
}

bool WriteSteps(const std::map<int, StepContent>& steps, const Text& title) {
    std::vector<FolderFileChange> changes;
    for (const auto& [step, content] : steps) {
        FolderFileChange c;
        c.name = fileName(step);
        // Only Absent removes a file. An Unreadable entry would be written out as its bytes, so
        // callers keep such steps out of the map.
        c.remove = content.state == StepContent::Absent;
        c.bytes = content.bytes;
        changes.push_back(c);
    }
    if (ChangeFolderFiles(kStepsFolder, changes) < 0) {
        MessagePopup(title, TR("steps", "无法改动程序的步骤文件：%1\n程序没有改动。")
                                .arg(Text::verbatim(GetFileErrorText())));
        return false;
    }
    return true;
}

void SetStepsChangedHook(StepsChangedHook hook) { changedHook = hook; }

void StepsChanged() {
    if (changedHook)
        changedHook();
}

void MakeCurrent(int step) {
    if (step >= 0 && step < STEP_COUNT) {
        SetCtrlIndex(panelHandle, PANEL_STEPLIST, step);
        CheckListItem(panelHandle, PANEL_STEPLIST, step, 1);
    } else {
        // With every item unchecked, CurrentStep finds none and returns NO_STEP_CHECKED.
        for (int i = 0; i < STEP_COUNT; ++i)
            CheckListItem(panelHandle, PANEL_STEPLIST, i, 0);
    }
    ShowSaveTarget();
}

bool AutomaticRunOn() {
    int running = 0;
    GetCtrlVal(panelHandle, PANEL_GOLED, &running);
    return running != 0;
}

std::string StepNumbers(const std::vector<int>& steps) {
    std::string out;
    for (int step : steps) {
        if (!out.empty())
            out += Text("steps", "、").shown();
        // Steps count from 0 inside and from 1 on screen: 2 and 6 read as 3 and 7.
        out += std::to_string(step + 1);
    }
    return out;
}

Text CannotBeKept(int step) {
    char path[STEP_PATH_SIZE];
    StepFilePath(step, path);
    return TR("steps", "步骤 %1（%2）不是普通文件、无法读取或大于 1 MB").arg(step + 1).arg(path);
}
