#pragma once

// Editing a program: inserting, deleting, moving and duplicating steps, with
// every jump that names a step rewritten to follow it. No step is ever
// pushed out of the program, and all the files an edit changes are written
// at once (WriteSteps).

#include "panel/controls.h"
#include "program.h"

#include <array>
#include <vector>

enum class StepEdit { Insert, Delete, MoveUp, MoveDown, Duplicate };

// What an edit needs to know of a step: its file in full, and the item its
// jump names when the player takes it for one (NO_JUMP otherwise).
enum { NO_JUMP = -1000 };
struct StepInfo {
    StepContent content;
    int jump = NO_JUMP;
};
using ProgramInfo = std::array<StepInfo, STEP_COUNT>;

// Reads the steps of the program in use.
ProgramInfo ReadProgram();

// Why an edit cannot be made.
enum class EditRefusal {
    None,
    LastStepTaken,    // inserting or duplicating would push out step 20's contents
    LastStepJumpedTo, // ... or the step that a jump names (refusedStep holds it)
    NoRoomAfter,      // duplicating step 20
    AtTheTop,         // moving step 1 up
    AtTheBottom,      // moving step 20 down
    CannotBeKept,     // a step that would be moved or rewritten cannot be read in full
};

// An edit worked out: each step's contents afterwards (only those that
// change), and the step current afterwards: the inserted one, the one in
// the deleted one's place, the moved one, the copy.
struct EditPlan {
    EditRefusal refusal = EditRefusal::None;
    int refusedStep = -1;
    std::array<StepContent, STEP_COUNT> after;
    std::vector<int> changed; // in order
    int current = 0;
};

// The steps (other than item itself) whose jumps name item.
std::vector<int> JumpsTo(const ProgramInfo& program, int item);

// Works out an edit of the program at the current step (0 to 19). Insert: an
// empty step at current, the later ones one further. Delete: the later
// steps one nearer, step 20 left without a file; the jumps that named the
// deleted step name deletedJumpsTo afterwards (an item of the new program).
// Move: swaps the step with the one before or after it. Duplicate: a copy of
// the step after it, the later ones one further. A jump that names a step
// of the list names the same step afterwards, wherever it went; one to no
// step of the list stays as it is. Pure.
EditPlan PlanEdit(StepEdit edit, int current, const ProgramInfo& program,
                  int deletedJumpsTo = NO_JUMP);

// The same bytes with the jump of their played line naming item instead:
// "#R" and its two digits, the rest of the file as it was. Pure.
std::string WithJumpTo(const std::string& bytes, int item);

// On commit (the step list's menu or a shortcut), the edit at the current
// step: refused with a message where PlanEdit refuses it, with no step
// checked, or when the files cannot be written; a delete that would leave
// jumps naming no step first asks where they go (or whether to cancel).
// Undoable. Does nothing during an automatic run.
int InsertStepCBK(int panel, int control, int event, void* callbackData, int eventData1,
                  int eventData2);
int DeleteStepCBK(int panel, int control, int event, void* callbackData, int eventData1,
                  int eventData2);
int MoveStepUpCBK(int panel, int control, int event, void* callbackData, int eventData1,
                  int eventData2);
int MoveStepDownCBK(int panel, int control, int event, void* callbackData, int eventData1,
                    int eventData2);
int DuplicateStepCBK(int panel, int control, int event, void* callbackData, int eventData1,
                     int eventData2);
