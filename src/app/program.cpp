#include "program.h"

#include "motionsettings.h"
#include "panel/controls.h"
#include "panel/state.h"
#include "playback/steplist.h"
#include "rte/fileio.h"
#include "rte/settings.h"
#include "rte/ui.h"
#include "rte/watch.h"
#include "settings.h"
#include "steps/generate.h"
#include "steps/history.h"
#include "steps/program.h"
#include "steps/stepfile.h"
#include "steps/store.h"

#include <string>
#include <vector>

namespace {

const char kProgramsFolder[] = "Kestrap"; // in the user's documents
const char kStepsFolder[] = "CODE";

// The form's own title, for the panel it was read from.
int titlePanel = 0;
std::string formTitle;
int stepsWatch = 0;
// The program folder that the title names and the settings keep, and
// whether its removal has been told.
std::string programFolder;
bool toldGone = false;

std::string workingFolder() {
    std::string folder;
    GetDir(&folder);
    return folder;
}

// A folder's path as the panel's texts show it: what is not text in its
// name shows as replacement characters, the path itself kept exact.
std::string shown(const std::string& folder) {
    std::string text;
    FilePathToUtf8(folder.c_str(), &text);
    return text;
}

void showTitle() {
    SetPanelAttribute(panelHandle, ATTR_TITLE,
                      Text("", "%1 — %2")
                          .arg(shown(programFolder))
                          .arg(FormText(panelHandle, formTitle.c_str())));
}

// Whether the working folder can hold the steps: it holds CODE, or CODE can
// be made in it. Says why not.
bool canHoldSteps(Text* reason) {
    const int kind = GetFileKind(kStepsFolder);
    if (kind == FILE_KIND_FOLDER)
        return true;
    if (kind != FILE_KIND_NONE) {
        *reason = TR("program", "其中的 CODE 不是文件夹");
        return false;
    }
    if (CheckDirWritable(".") < 0) {
        *reason = Text::verbatim(GetFileErrorText());
        return false;
    }
    return true;
}

bool running() {
    int state = 0;
    GetCtrlVal(panelHandle, PANEL_GOLED, &state);
    return state != 0;
}

bool enter(const std::string& folder) {
    Text ignored;
    return SetDir(folder.c_str()) == 0 && canHoldSteps(&ignored);
}

// The working folder becomes the program shown and kept.
void useProgram();

// The program folder renamed or moved (the working folder is the folder
// itself, whatever its name): the title and the settings follow it, so
// that a save never goes where the title does not say. Removed, and another
// folder put under its name (a backup put back), that folder is the program
// from then on; removed for good, the operator is told once.
void followProgram() {
    std::string now;
    if (GetDir(&now) == 0) {
        if (now != programFolder) {
            programFolder = now;
            showTitle();
            RememberProgram(programFolder);
        }
        return;
    }
    if (enter(programFolder)) {
        useProgram();
        return;
    }
    if (toldGone)
        return;
    toldGone = true;
    MessagePopup(TR("program", "打开程序"),
                 TR("program", "程序文件夹 %1 已经不在了（被删除或移走了），步骤无法保存。"
                               "请按“打开程序…”打开另一个程序文件夹。")
                     .arg(shown(programFolder)));
}

void stepsChanged(int, void*) {
    followProgram();
    ShowStepReadings();
}

void useProgram() {
    programFolder = workingFolder();
    toldGone = false;
    if (titlePanel != panelHandle) {
        char title[1024] = ""; // the form's title, which names no folder
        GetPanelAttribute(panelHandle, ATTR_TITLE, title, sizeof title);
        formTitle = title;
        titlePanel = panelHandle;
    }
    showTitle();
    RememberProgram(programFolder);
    CloseProgram();
    RemoveInterruptedSaves(); // and finishes or undoes an edit cut short
    stepsWatch = WatchFolder(kStepsFolder, stepsChanged, nullptr);
    ShowStepReadings();
    ShowSaveTarget();
    ShowUndoRedo(); // this program's history
}

void refuse(const std::string& folder, const Text& reason) {
    MessagePopup(TR("program", "打开程序"),
                 TR("program", "无法打开程序文件夹 %1：%2").arg(shown(folder)).arg(reason));
}

std::string parentOf(const std::string& folder, std::string* name) {
    const std::size_t cut = folder.find_last_of(kPathSeparator);
    if (cut == std::string::npos || cut + 1 >= folder.size())
        return {};
    *name = folder.substr(cut + 1);
    return cut == 0 ? folder.substr(0, 1) : folder.substr(0, cut);
}

bool chooseWithDialog(std::string* folder) {
    if (DirSelectPopup(workingFolder().c_str(),
                       TR("program", "选择程序文件夹（其中的 CODE 文件夹保存步骤）"),
                       folder) != VAL_DIRECTORY_SELECTED)
        return false;
    // The folder CODE itself, chosen for the program, means the program it
    // belongs to.
    std::string name;
    const std::string parent = parentOf(*folder, &name);
    const std::string inner = *folder + kPathSeparator + kStepsFolder;
    if (name == kStepsFolder && !parent.empty() && GetFileKind(inner.c_str()) == FILE_KIND_NONE)
        *folder = parent;
    return true;
}

// The folders used before that are still there, then the chooser.
bool chooseFolder(std::string* folder) {
    const std::string current = workingFolder();
    std::vector<std::string> offered;
    for (const std::string& f : RecentPrograms())
        if (f != current && GetFileKind(f.c_str()) == FILE_KIND_FOLDER)
            offered.push_back(f);
    if (offered.empty())
        return chooseWithDialog(folder);
    std::vector<Text> entries;
    for (const std::string& f : offered)
        entries.push_back(Text::verbatim(shown(f)));
    entries.push_back(Text()); // a separator
    entries.push_back(TR("program", "选择文件夹…"));
    const int chosen = RunPopupMenu(panelHandle, PANEL_OPENPROGRAM, entries.data(),
                                    static_cast<int>(entries.size()));
    if (chosen < 0)
        return false;
    if (chosen < static_cast<int>(offered.size())) {
        *folder = offered[static_cast<std::size_t>(chosen)];
        return true;
    }
    return chooseWithDialog(folder);
}

void openProgram(const std::string& folder) {
    const std::string previous = workingFolder();
    if (SetDir(folder.c_str()) < 0) {
        refuse(folder, Text::verbatim(GetFileErrorText()));
        return;
    }
    Text reason;
    if (!canHoldSteps(&reason)) {
        SetDir(previous.c_str());
        refuse(folder, reason);
        return;
    }
    SetCtrlIndex(panelHandle, PANEL_STEPLIST, 0);
    CheckListItem(panelHandle, PANEL_STEPLIST, 0, 1);
    ClearInstruction(); // nothing of the last program is saved into this one
    useProgram();
    // The speed and travel limits of the arm this program was made for.
    LoadMotionSettings();
}

} // namespace

void OpenStartProgram() {
    const std::string start = workingFolder();
    Text ignored;
    // The program's own folder holds the program, not a program of steps:
    // started there (a double-click on it), the panel goes on as if started
    // where it cannot keep steps.
    if (IsRootDir(start.c_str()) != 1 && IsProgramDir(start.c_str()) != 1 &&
        canHoldSteps(&ignored)) {
        useProgram();
        return;
    }
    const std::vector<std::string> recent = RecentPrograms();
    if (!recent.empty() && IsRootDir(recent[0].c_str()) != 1 && enter(recent[0])) {
        useProgram();
        return;
    }
    std::string documents;
    GetDocumentsDir(&documents);
    const std::string fallback = documents + kPathSeparator + kProgramsFolder;
    // Where nothing else works, the folder started in stays, and a save
    // says why it cannot be made there.
    if (MakeDir(fallback.c_str()) < 0 || SetDir(fallback.c_str()) < 0)
        SetDir(start.c_str());
    useProgram();
}

void ShowSavedStep(int step) {
    followProgram();
    ShowStepReading(step);
}

void CloseProgram() {
    if (stepsWatch > 0)
        StopWatchingFolder(stepsWatch);
    stepsWatch = 0;
}

int OpenProgramCBK(int, int, int event, void*, int, int) {
    if (event != EVENT_COMMIT)
        return 0;
    if (running())
        return 0;
    std::string folder;
    // GO, or anything else pressed while the menu or the chooser is up,
    // closes it with no choice: a run that starts then keeps its program.
    if (chooseFolder(&folder))
        openProgram(folder);
    return 0;
}
