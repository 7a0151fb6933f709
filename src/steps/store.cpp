#include "store.h"

#include "generate.h"
#include "history.h"
#include "panel/controls.h"
#include "panel/state.h"
#include "rte/fileio.h"
#include "rte/ui.h"
#include "stepfile.h"

#include <cstring>
#include <string>

namespace {

const Text kTitle = TR("steps", "生成指令");
const Text kSaveTitle = TR("steps", "保存步骤");

// Copies the text box's first line into DictBuffer. Refuses, with a message,
// a line that DictBuffer cannot hold unchanged, and one that is not an
// instruction.
bool takeFirstLine() {
    const int status = GetTextBoxLine(panelHandle, PANEL_CODEBOX, 0, DictBuffer, DICT_BUFFER_SIZE);
    if (status == RTE_ERR_BUFFER_TOO_SMALL) {
        MessagePopup(kSaveTitle, TR("steps", "指令太长：第一行最多 99 个字符，未保存。"));
        return false;
    }
    if (status == RTE_ERR_NOT_ONE_BYTE) {
        MessagePopup(kSaveTitle, TR("steps", "指令的第一行含有不能存入步骤文件的字符（如汉字），"
                                             "未保存。"));
        return false;
    }
    if (status < 0)
        return false; // nothing was copied, so there is nothing to store
    if (DictBuffer[0] != '#') {
        MessagePopup(kTitle, TR("steps", "还未生成指令代码"));
        return false;
    }
    return true;
}

void reportWriteFailure(const char* path, const Text& reason) {
    MessagePopup(kSaveTitle, TR("steps", "无法保存步骤文件 %1：%2").arg(path).arg(reason));
}

// Replaces the step file with count bytes of text, creating its folder when
// missing. The file is replaced only when everything succeeded, so a failed
// save leaves the old step as it was. Says why when it fails.
bool writeStep(const char* path, const char* text, int count) {
    const std::string folder(path, std::strchr(path, kPathSeparator) - path);
    if (MakeDir(folder.c_str()) < 0) {
        // Said as it is: the missing file that opening it would report is
        // only a consequence. Named in full, since the operator may not
        // know which folder the program lives in.
        const std::string reason = GetFileErrorText();
        std::string where, full;
        GetDir(&where);
        FilePathToUtf8(where.c_str(), &full);
        if (!full.empty() && full.back() != kPathSeparator)
            full += kPathSeparator;
        reportWriteFailure(path,
                           TR("steps", "无法创建文件夹 %1：%2").arg(full + folder).arg(reason));
        return false;
    }
    const int handle = OpenFile(path, VAL_WRITE_ONLY, VAL_TRUNCATE, VAL_ASCII);
    if (handle < 0) {
        reportWriteFailure(path, Text::verbatim(GetFileErrorText()));
        return false;
    }
    // The first failure's reason: closing after a failed write fails as well.
    bool written = WriteFile(handle, text, count) == count;
    std::string reason = written ? "" : GetFileErrorText();
    if (CloseFile(handle) < 0 && written) {
        written = false;
        reason = GetFileErrorText();
    }
    if (!written)
        reportWriteFailure(path, Text::verbatim(reason));
    return written;
}

void advance(int step) {
    const int next = step + 1;
    if (next > STEP_COUNT - 1) {
        MessagePopup(kTitle, TR("steps", "已到达最后一步   "));
        return;
    }
    SetCtrlIndex(panelHandle, PANEL_STEPLIST, next);
    CheckListItem(panelHandle, PANEL_STEPLIST, next, 1);
}

StepSavedHook savedHook = nullptr;

} // namespace

void SetStepSavedHook(StepSavedHook hook) { savedHook = hook; }

int CurrentStep() {
    int item = -1;
    if (GetFirstCheckedItem(panelHandle, PANEL_STEPLIST, &item) < 0 || item < 0 ||
        item >= STEP_COUNT)
        return NO_STEP_CHECKED;
    return item;
}

int SaveCBK(int, int, int event, void*, int, int) {
    if (event != EVENT_COMMIT)
        return 0;
    int lines = 0;
    GetNumTextBoxLines(panelHandle, PANEL_CODEBOX, &lines);
    int length = 0; // an empty text box stores an empty step
    if (lines > 0) {
        if (!takeFirstLine())
            return 0;
        GetTextBoxLineLength(panelHandle, PANEL_CODEBOX, 0, &length);
    }
    const int step = CurrentStep();
    char path[STEP_PATH_SIZE];
    StepFilePath(step, path);
    const StepContent before = StepFileContent(step);
    if (!writeStep(path, DictBuffer, length))
        return 0;
    StepContent after;
    after.state = StepContent::Bytes;
    after.bytes.assign(DictBuffer, static_cast<std::size_t>(length));
    RecordChange({{{step, before, after}},
                  step,
                  step + 1 < STEP_COUNT ? step + 1 : step,
                  TR("steps", "保存步骤 %1").arg(step + 1)});
    if (savedHook)
        savedHook(step);
    advance(step);
    ShowSaveTarget();
    return 0;
}

void ShowSaveTarget() {
    const int step = CurrentStep();
    if (step < STEP_COUNT) {
        SetCtrlVal(panelHandle, PANEL_SAVETARGET, TR("steps", "→ 步骤 %1").arg(step + 1));
        return;
    }
    char path[STEP_PATH_SIZE];
    StepFilePath(step, path);
    SetCtrlVal(panelHandle, PANEL_SAVETARGET, TR("steps", "→ %1").arg(path));
}

int StepListCBK(int, int, int event, void*, int, int) {
    if (event == EVENT_COMMIT)
        ShowSaveTarget();
    return 0;
}
