#pragma once

// The program's steps as a whole: each step's file read in full, and changes
// of several steps written all at once. Every change the panel makes to the
// steps goes through here, so that it can be undone.

#include "rte/text.h"

#include <map>
#include <string>
#include <vector>

// The most of a step's file that is kept in full (to move it, rewrite its
// jump, undo a change of it, export it); far beyond any step a panel writes.
enum { MAX_STEP_FILE = 1 << 20 };

// What a step's file holds, in full: no file, its bytes, or something that
// cannot be kept (not a plain file, larger than MAX_STEP_FILE, unreadable).
struct StepContent {
    enum State { Absent, Bytes, Unreadable };
    State state = Absent;
    std::string bytes;
    bool operator==(const StepContent& o) const {
        return state == o.state && (state != Bytes || bytes == o.bytes);
    }
    bool operator!=(const StepContent& o) const { return !(*this == o); }
    // Nothing to lose: no file, or an empty one.
    bool empty() const { return state == Absent || (state == Bytes && bytes.empty()); }
};

StepContent StepFileContent(int step); // step 0 to 20, read now

// New contents for steps (0 to 20) of the program in use: Absent removes a
// step's file. All are written or none; every other entry of CODE stays as
// it is. Returns false, with a message naming what stood in the way, when
// nothing was written.
bool WriteSteps(const std::map<int, StepContent>& steps, const Text& title);

// Called after the panel changed several steps at once (an edit, an undo
// or redo, an import), so that the step list shows them. Null removes it.
using StepsChangedHook = void (*)();
void SetStepsChangedHook(StepsChangedHook hook);
void StepsChanged();

// "步骤 N（CODE/NN.pavre）不是普通文件、无法读取或大于 1 MB": why a step
// (0 to 20) whose content is Unreadable cannot be moved, replaced or shared.
Text CannotBeKept(int step);

// Steps (0 to 20) as the list numbers them, "3、7", for a message.
std::string StepNumbers(const std::vector<int>& steps);

// Whether an automatic run is on: the panel changes no step meanwhile.
bool AutomaticRunOn();

// Makes step (0 to 19) the current one, as a click on it does; none for
// NO_STEP_CHECKED.
void MakeCurrent(int step);
