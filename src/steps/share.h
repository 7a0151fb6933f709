#pragma once

// Sharing a program as one file (programfile.h): exporting the program in
// use to it, and importing one into the program in use.

// On commit (the step list's menu, Ctrl+E): asks where, and writes the 20
// steps there whole (an existing file is replaced whole or not at all). A
// step that cannot be read in full is named and nothing is written.
int ExportProgramCBK(int panel, int control, int event, void* callbackData, int eventData1,
                     int eventData2);

// On commit (the step list's menu, Ctrl+I): asks which file, reads it, says
// which steps would change and asks whether to go on; then gives the steps
// the file's contents all at once, undoably. A file that is not a program
// file (binary, too large, of the wrong form, not a plain file) is refused
// with one message, and nothing changes. Does nothing during an automatic
// run.
int ImportProgramCBK(int panel, int control, int event, void* callbackData, int eventData1,
                     int eventData2);
