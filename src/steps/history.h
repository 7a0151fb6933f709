#pragma once

// Undoing and redoing the changes the panel makes to a program: a save, an
// edit of its steps, an import. Each program folder keeps its own history,
// in order, across switches to other programs, until the panel quits.

#include "program.h"

// A change as made: each step it changed, before and after, the current
// step before and after (NO_STEP_CHECKED for none), and what it was, as the
// undo and redo entries name it ("保存步骤 3").
struct StepChange {
    int step;
    StepContent before;
    StepContent after;
};
struct ProgramChange {
    std::vector<StepChange> steps;
    int currentBefore;
    int currentAfter;
    Text what;
};

// Adds a change made to the program in use (the working folder) to its
// history; what was undone there can no longer be redone.
void RecordChange(const ProgramChange& change);

// Shows on the undo and redo entries (and so on their shortcuts) what they
// would undo and redo in the program in use ("撤销 保存步骤 3"), and dims
// each when it has nothing to do or an automatic run is on. Called whenever
// the history, the program in use or the run changes.
void ShowUndoRedo();

// On commit (Ctrl+Z, Ctrl+Shift+Z, or the step list's menu): undoes the
// latest change of the program in use that is not undone, or redoes the
// latest undone one: its steps get their contents back all at once, and the
// current step is the one it was. A step whose file was changed since by
// anyone else is named in a question first; nothing changes unless the
// operator agrees. Does nothing with nothing to undo or redo, or during an
// automatic run.
int UndoCBK(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int RedoCBK(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
