/*
 * Moves the whole program between the step files and one chosen file. Export gathers all steps
 * before it asks for a path, so a step that cannot be read stops it early. Import parses the
 * chosen file, compares it with the steps as they are now and collects only the differences, each
 * with its old and new content. After the operator agrees, the differences are written together,
 * then recorded for undo, then announced through StepsChanged; any earlier exit leaves the steps
 * as they were.
 */
#include "share.h"

#include "history.h"
#include "panel/controls.h"
#include "programfile.h"
#include "rte/fileio.h"
#include "rte/ui.h"
#include "stepfile.h"
#include "store.h"

#include <map>
#include <string>
#include <vector>

namespace {

// A program file of 20 steps of MAX_STEP_FILE bytes each, written out,
// with room to spare; anything larger is not one.
constexpr int kMaxProgramFile = 80 << 20;

enum { PATH_SIZE = 4096 };

const Text kFilter = TR("steps", "Kestrap 程序 (*.kestrap);;所有文件 (*)");

std::string shown(const std::string& path) {
    char text[PATH_SIZE * 2] = "";
    // Falls back to the path's own bytes when it cannot be converted, so that a message still
    // names the file.
    return FilePathToUtf8(path.c_str(), text, sizeof text) == 0 ? text : path;
}

// A file's name without its folder: what the undo entry calls an import.
std::string baseName(const std::string& path) {
    // Looks for a slash as well as the platform's separator, whichever comes last.
    const std::size_t cut = path.find_last_of(std::string("/") + kPathSeparator);
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string chooseFile(const std::string& start, const Text& title, bool forSaving) {
    char chosen[PATH_SIZE] = "";
    const int status =
        FileSelectPopup(start.c_str(), kFilter, title, forSaving ? 1 : 0, chosen, sizeof chosen);
    // Cancelling and failing both give an empty string, which the callers take as no file chosen.
    return status == VAL_EXISTING_FILE_SELECTED || status == VAL_NEW_FILE_SELECTED ? chosen : "";
}

Text whyNotAProgram(const ProgramFileError& e) {
    Text why;
    switch (e.why) {
    case ProgramFileError::Binary:
        why = TR("steps", "它含有控制字符（第 %1 行），不是文本文件");
        break;
    case ProgramFileError::NotAProgram:
        // Returns at once, as do NoEnd and Missing: these texts have no place for a line number,
        // which is 0 when the file as a whole is at fault.
        return TR("steps", "它不是 Kestrap 的程序文件（第一行应为“Kestrap program 1”）");
    case ProgramFileError::NewerVersion:
        why = TR("steps", "它是更新版本的程序文件（第 %1 行），这个面板读不了");
        break;
    case ProgramFileError::NotASCII:
        why = TR("steps", "第 %1 行在注释之外含有非 ASCII 字符");
        break;
    case ProgramFileError::BadLine:
        why = TR("steps", "第 %1 行既不是步骤（step 编号 \"内容\" 或 step 编号 none），也不是 end");
        break;
    case ProgramFileError::BadStep: why = TR("steps", "第 %1 行的步骤编号不是 1 到 20"); break;
    case ProgramFileError::Repeated: why = TR("steps", "第 %1 行：步骤 %2 出现了两次"); break;
    case ProgramFileError::BadText:
        why = TR("steps", "第 %1 行：步骤 %2 的内容应放在一对引号之间，引号之后不能再有别的");
        break;
    case ProgramFileError::BadEscape:
        why = TR("steps", "第 %1 行：步骤 %2 中的 % 后面应是两位十六进制数字");
        break;
    case ProgramFileError::LoneContinuation:
        why = TR("steps", "第 %1 行以 + 开头，但前面没有可以接续的步骤内容");
        break;
    case ProgramFileError::TooLarge: why = TR("steps", "第 %1 行：步骤 %2 超过 1 MB"); break;
    case ProgramFileError::AfterEnd: why = TR("steps", "第 %1 行：end 之后还有内容"); break;
    case ProgramFileError::NoEnd: return TR("steps", "它没有以 end 结束，可能不完整");
    case ProgramFileError::Missing: return TR("steps", "其中没有步骤 %1").arg(e.step);
    case ProgramFileError::None: break;
    }
    // Each text uses the places it names.
    return why.arg(e.line).arg(e.step);
}

// The program file at path, or a message saying why it is none.
bool readProgramFile(const std::string& path, ProgramSteps* steps) {
    std::string text;
    // A negative n is a reading error and gets its own reason; the text is parsed only when n is 0
    // or more, so why holds at most one reason.
    const int n = ReadSmallFile(path.c_str(), kMaxProgramFile, &text);
    Text why;
    if (n == RTE_ERR_NOT_REGULAR_FILE)
        why = TR("steps", "它不是普通文件（可能是管道、设备或文件夹）");
    else if (n == RTE_ERR_TOO_LARGE)
        why = TR("steps", "它太大了（程序文件最多 80 MB）");
    else if (n < 0)
        why = Text::verbatim(GetFileErrorText());
    ProgramFileError error;
    if (n >= 0 && !ReadProgramFile(text, steps, &error))
        why = whyNotAProgram(error);
    // An empty why is the sign of success, so each failure above must leave a text in it.
    if (why.empty())
        return true;
    MessagePopup(TR("steps", "导入程序"),
                 TR("steps", "无法导入 %1：%2。\n程序没有改动。").arg(shown(path)).arg(why));
    return false;
}

} // namespace

int ExportProgramCBK(int, int, int event, void*, int, int) {
    if (event != EVENT_COMMIT)
        return 0;
    const Text title = TR("steps", "导出程序");
    ProgramSteps steps;
    for (int i = 0; i < STEP_COUNT; ++i) {
        steps[static_cast<std::size_t>(i)] = StepFileContent(i);
        // WriteProgramFile writes any state but Bytes as none, so an Unreadable step let through
        // would look like a missing one in the export.
        if (steps[static_cast<std::size_t>(i)].state == StepContent::Unreadable) {
            MessagePopup(title,
                         TR("steps", "%1，无法导出。没有写入任何文件。").arg(CannotBeKept(i)));
            return 0;
        }
    }
    char folder[PATH_SIZE] = "";
    GetDir(folder, sizeof folder);
    std::string start = folder;
    // Proposes a file named after the working folder, inside it: a folder called demo gives
    // demo.kestrap. When nothing follows the last separator, the name is program.
    const std::size_t cut = start.find_last_of(kPathSeparator);
    const std::string name = cut == std::string::npos ? "" : start.substr(cut + 1);
    start += kPathSeparator + (name.empty() ? std::string("program") : name) + ".kestrap";
    const std::string path = chooseFile(start, title, true);
    if (path.empty())
        return 0;
    const std::string text = WriteProgramFile(steps);
    const int handle = OpenFile(path.c_str(), VAL_WRITE_ONLY, VAL_TRUNCATE, VAL_BINARY);
    // A short write counts as a failure, not only a negative result.
    bool written = handle > 0 && WriteFile(handle, text.data(), static_cast<int>(text.size())) ==
                                     static_cast<int>(text.size());
    // Fetched before closing, because CloseFile fails as well after a failed write and the first
    // reason is the one to show.
    std::string reason = written ? "" : GetFileErrorText();
    // A write can still fail at closing, so success is only known after this call.
    if (handle > 0 && CloseFile(handle) < 0 && written) {
        written = false;
        reason = GetFileErrorText();
    }
    if (!written)
        MessagePopup(title, TR("steps", "无法导出到 %1：%2").arg(shown(path)).arg(reason));
    return 0;
}

int ImportProgramCBK(int, int, int event, void*, int, int) {
    // Steps must not change under an automatic run, so the commit is dropped without a message.
    if (event != EVENT_COMMIT || AutomaticRunOn())
        return 0;
    const Text title = TR("steps", "导入程序");
    char folder[PATH_SIZE] = "";
    GetDir(folder, sizeof folder);
    const std::string path = chooseFile(folder, title, false);
    ProgramSteps steps;
    if (path.empty() || !readProgramFile(path, &steps))
        return 0;
    const int current = CurrentStep();
    // The current step is given twice because an import does not move it, unlike a save, which
    // goes on to the next step.
    ProgramChange change{{}, current, current, TR("steps", "导入 %1").arg(shown(baseName(path)))};
    std::map<int, StepContent> writes;
    std::vector<int> changed;
    for (int i = 0; i < STEP_COUNT; ++i) {
        const StepContent now = StepFileContent(i);
        const StepContent& wanted = steps[static_cast<std::size_t>(i)];
        // Equal steps are left out of the question, the write and the undo entry. An Unreadable
        // step never equals the wanted one, which is Absent or Bytes, so it always reaches the
        // check below.
        if (now == wanted)
            continue;
        // One such step refuses the whole import: its old content could not be kept, and undo
        // would have nothing to put back.
        if (now.state == StepContent::Unreadable) {
            MessagePopup(title,
                         TR("steps", "%1，导入不能替换它。\n程序没有改动。").arg(CannotBeKept(i)));
            return 0;
        }
        changed.push_back(i);
        writes[i] = wanted;
        change.steps.push_back({i, now, wanted});
    }
    if (changed.empty()) {
        MessagePopup(
            title, TR("steps", "%1 中的程序与这个程序完全相同，没有需要改动的。").arg(shown(path)));
        return 0;
    }
    Text question = TR("steps", "导入 %1 会改动这个程序的步骤 %2（共 %3 步），其余步骤不变。"
                                "导入之后可以撤销（Ctrl+Z）。要导入吗？");
    // The changed steps are listed as numbered from 1, followed by their count: indexes 0 and 4
    // read as 1 and 5, 2 in all.
    question.arg(shown(path)).arg(StepNumbers(changed)).arg(static_cast<long long>(changed.size()));
    // The order matters: WriteSteps runs only after a yes, and since it shows its own message on
    // failure, nothing is added here.
    if (ConfirmPopup(title, question) != 1 || !WriteSteps(writes, title))
        return 0;
    // Recorded only once the files are written, so that undo never holds a change that did not
    // happen.
    RecordChange(change);
    StepsChanged();
    return 0;
}
