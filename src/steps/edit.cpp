/*
 * Carries out the commands that edit a program's steps. A callback hands its kind of edit to
 * editStep, which reads the steps from their files, asks where jumps to a deleted step should go,
 * has PlanEdit work out the new program in memory, writes only the steps that differ, records the
 * change for undo and then sets the current step. PlanEdit rests on two opposite mappings,
 * sourceOf from new position to old and placeOf from old to new, which must be kept in agreement.
 * Steps count from 0 in the code, but from 1 in messages and in a jump's digits.
 */
#include "edit.h"

#include "history.h"
#include "panel/state.h"
#include "rte/ui.h"
#include "stepfile.h"
#include "store.h"

#include <algorithm>
#include <map>
#include <string>

namespace {

const Text kTitle = TR("steps", "编辑程序");

// Where a step of the edited program comes from: a step of the old one, or
// one of these.
enum { NEW_EMPTY_STEP = -1, NO_STEP_FILE = -2 };

// Maps position i of the edited program back to the old step that fills it, with c the current
// step. For c = 3, Insert gives 3 the empty step and 4 the old 3; Delete gives 3 the old 4 and
// leaves 19 without a file; Duplicate fills both 3 and 4 from the old 3.
int sourceOf(StepEdit edit, int c, int i) {
    switch (edit) {
    case StepEdit::Insert: return i < c ? i : i == c ? NEW_EMPTY_STEP : i - 1;
    case StepEdit::Delete: return i < c ? i : i == STEP_COUNT - 1 ? NO_STEP_FILE : i + 1;
    case StepEdit::MoveUp: return i == c - 1 ? c : i == c ? c - 1 : i;
    case StepEdit::MoveDown: return i == c ? c + 1 : i == c + 1 ? c : i;
    case StepEdit::Duplicate: return i <= c ? i : i - 1;
    }
    return i;
}

// Where a step of the old program goes (-1: deleted).
int placeOf(StepEdit edit, int c, int t) {
    switch (edit) {
    // The old step at c moves on too, so a jump to it follows it and does not land on the new
    // empty step.
    case StepEdit::Insert: return t < c ? t : t + 1;
    case StepEdit::Delete: return t < c ? t : t == c ? -1 : t - 1;
    case StepEdit::MoveUp: return t == c ? c - 1 : t == c - 1 ? c : t;
    case StepEdit::MoveDown: return t == c ? c + 1 : t == c + 1 ? c : t;
    // Jumps to the duplicated step stay with the original: for c = 3, 3 stays 3 and 4 becomes 5. A
    // step that jumps to itself therefore gets a copy that jumps to the original.
    case StepEdit::Duplicate: return t <= c ? t : t + 1;
    }
    return t;
}

int currentAfter(StepEdit edit, int c) {
    switch (edit) {
    case StepEdit::MoveUp: return c - 1;
    case StepEdit::MoveDown:
    case StepEdit::Duplicate: return c + 1;
    default: return c;
    }
}

// Keeps NO_JUMP and jumps to numbers outside the list away from placeOf, so they are left as they
// are.
bool inList(int item) { return item >= 0 && item < STEP_COUNT; }

EditPlan refused(EditRefusal why, int step) {
    EditPlan plan;
    plan.refusal = why;
    plan.refusedStep = step;
    return plan;
}

// Asks where the jumps that name the step to be deleted go afterwards: the
// step after it (which takes its place) or the one before it. False when
// the operator cancels the delete.
bool askWhereJumpsGo(const ProgramInfo& program, int current, int* jumpsTo) {
    // JumpsTo leaves out the step itself: its own jump disappears with it and needs no answer.
    const std::vector<int> from = JumpsTo(program, current);
    if (from.empty())
        return true;
    // The first step has none before it and the last none after it. Then the one remaining choice
    // is the first button and cancel the second.
    const bool next = current + 1 < STEP_COUNT;
    const bool previous = current > 0;
    Text toNext = TR("steps", "跳到后一步（现在的步骤 %1）");
    // These are the numbers before the delete: for item 4, shown as step 5, the next is step 6 and
    // the previous step 4.
    toNext.arg(current + 2);
    Text toPrevious = TR("steps", "跳到前一步（步骤 %1）");
    toPrevious.arg(current);
    const Text cancel = TR("steps", "取消删除");
    Text message = TR("steps", "步骤 %1 跳到要删除的步骤 %2。删除之后，这些跳转跳到哪里？");
    message.arg(StepNumbers(from)).arg(current + 1);
    const int answer = GenericMessagePopup(
        TR("steps", "删除步骤"), message, next ? toNext : toPrevious,
        next && previous ? toPrevious : cancel, next && previous ? cancel : Text());
    // The result is an item of the new program: the step after the deleted one slides into
    // current, while the one before stays at current - 1.
    if (answer == 1) {
        *jumpsTo = next ? current : current - 1;
        return true;
    }
    // The second button means the previous step only when both choices were offered; otherwise it
    // is cancel.
    if (answer == 2 && next && previous) {
        *jumpsTo = current - 1;
        return true;
    }
    return false;
}

void tellRefusal(const EditPlan& plan) {
    Text why;
    switch (plan.refusal) {
    case EditRefusal::LastStepTaken:
        why = TR("steps", "步骤 20 中还有内容，这样做会把它挤出程序。请先删除或移走步骤 20。");
        break;
    case EditRefusal::LastStepJumpedTo:
        why = TR("steps", "步骤 %1 跳到步骤 20，这样做会把步骤 20 挤出程序。请先改动这个跳转。");
        why.arg(plan.refusedStep + 1);
        break;
    case EditRefusal::NoRoomAfter:
        why = TR("steps", "步骤 20 是最后一步，后面没有位置可以复制到。");
        break;
    case EditRefusal::AtTheTop: why = TR("steps", "步骤 1 已经在最前面。"); break;
    case EditRefusal::AtTheBottom: why = TR("steps", "步骤 20 已经在最后面。"); break;
    // The call is to the function that describes why the step cannot be kept, not to the
    // enumerator of the same name.
    case EditRefusal::CannotBeKept:
        why = TR("steps", "%1，不能移动或改写。").arg(CannotBeKept(plan.refusedStep));
        break;
    case EditRefusal::None: return;
    }
    MessagePopup(kTitle, TR("steps", "%1\n程序没有改动。").arg(why));
}

// An edit as the undo and redo entries name it.
Text editNamed(StepEdit edit, int current) {
    Text what;
    switch (edit) {
    case StepEdit::Insert: what = TR("steps", "插入步骤 %1"); break;
    case StepEdit::Delete: what = TR("steps", "删除步骤 %1"); break;
    case StepEdit::MoveUp: what = TR("steps", "上移步骤 %1"); break;
    case StepEdit::MoveDown: what = TR("steps", "下移步骤 %1"); break;
    case StepEdit::Duplicate: what = TR("steps", "复制步骤 %1"); break;
    }
    return what.arg(current + 1);
}

void editStep(StepEdit edit) {
    if (AutomaticRunOn())
        return;
    const int current = CurrentStep();
    // A value past the list means that no step is checked; going on would index outside the
    // program.
    if (current >= STEP_COUNT) {
        MessagePopup(kTitle, TR("steps", "没有勾选步骤：请先点一下要编辑的步骤。"));
        return;
    }
    const ProgramInfo program = ReadProgram();
    int jumpsTo = NO_JUMP;
    if (edit == StepEdit::Delete && !askWhereJumpsGo(program, current, &jumpsTo))
        return;
    const EditPlan plan = PlanEdit(edit, current, program, jumpsTo);
    if (plan.refusal != EditRefusal::None) {
        tellRefusal(plan);
        return;
    }
    ProgramChange change{{}, current, plan.current, editNamed(edit, current)};
    std::map<int, StepContent> writes;
    for (int i : plan.changed) {
        // The old contents come from the same reading the plan was made from, so undo restores
        // what the edit started with.
        writes[i] = plan.after[static_cast<std::size_t>(i)];
        change.steps.push_back({i, program[static_cast<std::size_t>(i)].content, writes[i]});
    }
    // A plan can change nothing, as when two steps with equal contents and no affected jumps swap
    // places. Then no undo entry is made, but the current step still moves.
    if (!writes.empty()) {
        // A failed write returns before the history and the current step are touched, so neither
        // shows an edit that was not made.
        if (!WriteSteps(writes, kTitle))
            return;
        RecordChange(change);
    }
    MakeCurrent(plan.current);
    StepsChanged();
}

} // namespace

ProgramInfo ReadProgram() {
    ProgramInfo program;
    for (int i = 0; i < STEP_COUNT; ++i) {
        StepInfo& s = program[static_cast<std::size_t>(i)];
        s.content = StepFileContent(i);
        char text[DICT_BUFFER_SIZE];
        const StepFileRead read = ReadStepText(i, text);
        // The jump is judged on the text read for playing, separately from the full contents. It
        // stays NO_JUMP when the read fails, the file is missing or the text is no jump.
        if (read.status == 0 && !read.missing && IsReturnText(text))
            s.jump = ReturnItem(text);
    }
    return program;
}

// The result is in ascending order, so its first entry is the lowest step; PlanEdit names that one
// when it refuses.
std::vector<int> JumpsTo(const ProgramInfo& program, int item) {
    std::vector<int> from;
    for (int j = 0; j < STEP_COUNT; ++j)
        if (j != item && program[static_cast<std::size_t>(j)].jump == item)
            from.push_back(j);
    return from;
}

// Needs at least the two bytes "#R", since substr throws when asked to start beyond the end.
// PlanEdit calls it only for steps with a recognised jump.
std::string WithJumpTo(const std::string& bytes, int item) {
    // The played line: up to a line feed (a carriage return before it not
    // counted) or a zero byte, at most the bytes the player takes.
    std::size_t line = 0;
    while (line < bytes.size() && line < MAX_STEP_TEXT && bytes[line] != '\n' &&
           bytes[line] != '\0')
        ++line;
    if (line > 0 && line < bytes.size() && bytes[line] == '\n' && bytes[line - 1] == '\r')
        --line;
    // Two digits hold numbers up to 99; item 0 becomes "01" and item 19 "20".
    const int n = item + 1;
    // For item 11, "#R05x" becomes "#R12x": the line is 5 long and the tail starts at 4. "#R5"
    // with a line end after it becomes "#R12" with the same line end: the line is 3 long, so the
    // tail starts at 3 and nothing after the old digit is lost.
    const std::string digits = {static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)};
    // A jump whose line is shorter than "#Rnn" gets its two digits all the same.
    return bytes.substr(0, 2) + digits + bytes.substr(std::clamp<std::size_t>(line, 2, 4));
}

// Refusals that depend only on the position come first, so the mappings below never see a move off
// either end. A refusal found later, inside the loop, returns a fresh plan, and the half-built one
// is dropped.
EditPlan PlanEdit(StepEdit edit, int c, const ProgramInfo& program, int deletedJumpsTo) {
    const auto at = [&](int i) -> const StepInfo& { return program[static_cast<std::size_t>(i)]; };
    if (edit == StepEdit::MoveUp && c == 0)
        return refused(EditRefusal::AtTheTop, c);
    if (edit == StepEdit::MoveDown && c == STEP_COUNT - 1)
        return refused(EditRefusal::AtTheBottom, c);
    if (edit == StepEdit::Duplicate && c == STEP_COUNT - 1)
        return refused(EditRefusal::NoRoomAfter, c);
    if (edit == StepEdit::Insert || edit == StepEdit::Duplicate) {
        // The last step goes: only when it holds nothing, and nothing jumps there.
        if (!at(STEP_COUNT - 1).content.empty())
            return refused(EditRefusal::LastStepTaken, STEP_COUNT - 1);
        const std::vector<int> from = JumpsTo(program, STEP_COUNT - 1);
        if (!from.empty())
            return refused(EditRefusal::LastStepJumpedTo, from.front());
    }
    // A deleted step's contents must be kept for the undo.
    if (edit == StepEdit::Delete && at(c).content.state == StepContent::Unreadable)
        return refused(EditRefusal::CannotBeKept, c);

    EditPlan plan;
    plan.current = currentAfter(edit, c);
    for (int i = 0; i < STEP_COUNT; ++i) {
        const int source = sourceOf(edit, c, i);
        StepContent content;
        if (source == NEW_EMPTY_STEP) {
            // An inserted step is a file with no bytes. That differs from NO_STEP_FILE, which
            // leaves the default contents.
            content.state = StepContent::Bytes;
        } else if (source != NO_STEP_FILE) {
            const StepInfo& s = at(source);
            // An unreadable step is allowed as long as it stays where it is; only moving or
            // copying it would need its bytes.
            if (source != i && s.content.state == StepContent::Unreadable)
                return refused(EditRefusal::CannotBeKept, source);
            content = s.content;
            if (inList(s.jump)) {
                // Deleting c = 3 turns a jump to 7 into one to 6, and a jump to 3 into -1, which
                // is settled next.
                int place = placeOf(edit, c, s.jump);
                // A jump to the deleted step: where the operator chose, or
                // else, unchanged, to the step that takes its place.
                if (place < 0)
                    place = inList(deletedJumpsTo) ? deletedJumpsTo : c;
                // A jump whose target keeps its place is not rewritten, so its bytes stay exactly
                // as they were.
                if (place != s.jump) {
                    if (content.state != StepContent::Bytes)
                        return refused(EditRefusal::CannotBeKept, source);
                    content.bytes = WithJumpTo(content.bytes, place);
                }
            }
        }
        // What cannot be read never moves, so it is never written either.
        if (content != at(i).content) {
            // Entries of after that are not listed in changed keep their default value and say
            // nothing about those steps.
            plan.after[static_cast<std::size_t>(i)] = content;
            plan.changed.push_back(i);
        }
    }
    return plan;
}

int InsertStepCBK(int, int, int event, void*, int, int) {
    if (event == EVENT_COMMIT)
        editStep(StepEdit::Insert);
    return 0;
}

int DeleteStepCBK(int, int, int event, void*, int, int) {
    if (event == EVENT_COMMIT)
        editStep(StepEdit::Delete);
    return 0;
}

int MoveStepUpCBK(int, int, int event, void*, int, int) {
    if (event == EVENT_COMMIT)
        editStep(StepEdit::MoveUp);
    return 0;
}

int MoveStepDownCBK(int, int, int event, void*, int, int) {
    if (event == EVENT_COMMIT)
        editStep(StepEdit::MoveDown);
    return 0;
}

int DuplicateStepCBK(int, int, int event, void*, int, int) {
    if (event == EVENT_COMMIT)
        editStep(StepEdit::Duplicate);
    return 0;
}
