#pragma once

// Saving the instruction text as the current step's file.
//
// On commit: the text box's first line (or nothing, when the box is empty)
// becomes the whole content of the current step's file, byte for byte, and
// the next step is checked and made current; after step 19, or with no step
// checked, "已到达最后一步   " is shown instead and the list stays.
// - A first line not starting with '#' is refused ("还未生成指令代码"), as is
//   one longer than DictBuffer holds or holding a character that is not a
//   single byte: no file is touched and the list stays.
// - The folder CODE is created when missing. The file is replaced whole or not
//   at all; when it cannot be written a message names it and says why (a
//   folder that cannot be made is named with its reason), and the list stays.
int SaveCBK(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);

// The current step: the lowest checked item of the step list, or
// NO_STEP_CHECKED (steps/stepfile.h) when none is checked.
int CurrentStep();

// Called with the step (0 to 20) each time its file has been saved, before
// the list moves on. Null removes it.
using StepSavedHook = void (*)(int step);
void SetStepSavedHook(StepSavedHook hook);

// Shows beside 保存 which step a save writes now: "→ 步骤 N" for the
// current step, its file's name when no step is checked. Called whenever
// the current step may have changed.
void ShowSaveTarget();

// On commit (the operator set or took off a check mark of the step list):
// the step shown beside 保存 follows.
int StepListCBK(int panel, int control, int event, void* callbackData, int eventData1,
                int eventData2);
