/*
 * Keeps undo and redo lists for each program folder and plays their entries back into the step
 * files. The callbacks go through step, which takes the latest entry of one list, has apply write
 * its contents, and moves it to the other list only on success. Both lists belong to the current
 * working folder, looked up afresh each time, so switching programs switches histories.
 */
#include "history.h"

#include "panel/controls.h"
#include "panel/state.h"
#include "rte/fileio.h"
#include "rte/ui.h"

#include <map>
#include <string>

namespace {

// Each program folder's changes: those in force, the latest last, and those
// undone, the latest undone last.
struct History {
    std::vector<ProgramChange> done;
    std::vector<ProgramChange> undone;
};
std::map<std::string, History> histories;

History& programHistory() {
    char folder[4096] = "";
    GetDir(folder, sizeof folder);
    // Creates an empty history on the first visit to a folder. References into a std::map stay
    // valid when other folders are added.
    return histories[folder];
}

// Gives the steps of the change the contents they had before it (undoing)
// or after it. Asks first when a step is no longer as the change left it.
bool apply(const ProgramChange& change, bool undoing) {
    const Text title = undoing ? TR("steps", "撤销") : TR("steps", "重做");
    std::vector<int> changedSince, lost;
    std::map<int, StepContent> writes;
    for (const StepChange& s : change.steps) {
        // Undoing expects the files as the change left them, redoing as they were before it; a
        // difference means something else wrote them since.
        if (StepFileContent(s.step) != (undoing ? s.after : s.before))
            changedSince.push_back(s.step);
        const StepContent& wanted = undoing ? s.before : s.after;
        if (wanted.state == StepContent::Unreadable)
            lost.push_back(s.step);
        writes[s.step] = wanted;
    }
    // Checked before the question and before any write, so a change is restored whole or not at
    // all.
    if (!lost.empty()) {
        MessagePopup(title, TR("steps", "步骤 %1 那时不是普通文件，或大于 1 MB，它的内容无法恢复。"
                                        "程序没有改动。")
                                .arg(StepNumbers(lost)));
        return false;
    }
    if (!changedSince.empty()) {
        Text question =
            undoing ? TR("steps", "步骤 %1 的文件在面板之外被改动过。撤销会用改动之前的内容"
                                  "替换它。要撤销吗？")
                    : TR("steps", "步骤 %1 的文件在面板之外被改动过。重做会用重做的内容替换它。"
                                  "要重做吗？");
        if (ConfirmPopup(title, question.arg(StepNumbers(changedSince))) != 1)
            return false;
    }
    if (!WriteSteps(writes, title))
        return false;
    MakeCurrent(undoing ? change.currentBefore : change.currentAfter);
    StepsChanged();
    return true;
}

void step(bool undoing) {
    if (AutomaticRunOn())
        return;
    History& h = programHistory();
    std::vector<ProgramChange>& from = undoing ? h.done : h.undone;
    std::vector<ProgramChange>& to = undoing ? h.undone : h.done;
    // The entry is still in its list while apply runs, so a refusal, a declined question or a
    // failed write leaves it there to be tried again.
    if (from.empty() || !apply(from.back(), undoing))
        return;
    to.push_back(std::move(from.back()));
    from.pop_back();
    ShowUndoRedo();
}

void showEntry(int control, const std::vector<ProgramChange>& changes, const Text& bare,
               Text named) {
    const bool none = changes.empty();
    // The last entry is read only when there is one; an empty list shows the bare label.
    SetCtrlAttribute(panelHandle, control, ATTR_LABEL_TEXT,
                     none ? bare : named.arg(changes.back().what));
    // During an automatic run the entry is dimmed but still names its change.
    SetCtrlAttribute(panelHandle, control, ATTR_DIMMED, none || AutomaticRunOn() ? 1 : 0);
}

} // namespace

void RecordChange(const ProgramChange& change) {
    History& h = programHistory();
    h.done.push_back(change);
    // The undone changes started from contents that the new change may have replaced, so redoing
    // them no longer fits.
    h.undone.clear();
    ShowUndoRedo();
}

void ShowUndoRedo() {
    const History& h = programHistory();
    // "撤销 保存步骤 3": the entry, and what it undoes.
    showEntry(PANEL_UNDO, h.done, TR("steps", "撤销"), TR("steps", "撤销 %1"));
    showEntry(PANEL_REDO, h.undone, TR("steps", "重做"), TR("steps", "重做 %1"));
}

int UndoCBK(int, int, int event, void*, int, int) {
    if (event == EVENT_COMMIT)
        step(true);
    return 0;
}

int RedoCBK(int, int, int event, void*, int, int) {
    if (event == EVENT_COMMIT)
        step(false);
    return 0;
}
