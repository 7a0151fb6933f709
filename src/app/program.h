#pragma once

// The program in use: a folder whose folder CODE holds the step files. It is
// the working folder, so the steps' paths stay "CODE/00.pavre" and so on. The
// window's title names it, and the step list shows what each of its steps
// holds, following every change made to them, by a save or on disk by
// another program.

// Chooses the program at start: the working folder when it can hold CODE
// (it holds one, or one can be made there) and is not a root folder, as when
// started from a desktop; otherwise the program used last when it still can;
// otherwise the folder Kestrap in the user's documents, made when missing.
// Called once the panel is loaded.
void OpenStartProgram();

// After a save: the title follows the program folder where it is now (it
// may have been renamed or moved meanwhile), so that it names the folder the
// step went to, and the list shows the step saved.
void ShowSavedStep(int step);

// Stops following the program's steps on disk; called when the panel goes.
void CloseProgram();

// On commit (the button 打开程序…, Ctrl+O): offers the program folders used
// before and a folder chooser, and opens the folder chosen as starting the
// panel there would: its CODE holds the steps from then on, step 1 is
// checked, and the title and the list show it. A folder that cannot be used
// is refused with a message naming it and the system's reason, and the
// program stays as it was. Does nothing during an automatic run.
int OpenProgramCBK(int panel, int control, int event, void* callbackData, int eventData1,
                   int eventData2);
