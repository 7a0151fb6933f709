#pragma once

// The program's motion settings file, kestrap.ini in the program folder
// (beside CODE), and the dialog that edits it.

// Reads the file and puts its settings in force, the knobs' travel limits
// included. A missing file gives the defaults silently; keys that cannot be
// used keep their defaults and are named in one message, as is a file that
// cannot be read at all.
void LoadMotionSettings();

// The settings button: shows the dialog with the settings in force.
int SettingsCBK(int panel, int control, int event, void* callbackData, int eventData1,
                int eventData2);
// The dialog's 确定: checks the values, writes the file (keeping whatever
// else it holds) and puts them in force; a value that cannot be used or a
// file that cannot be written is said in a message, and the dialog stays.
int SettingsOkCBK(int panel, int control, int event, void* callbackData, int eventData1,
                  int eventData2);
// The dialog's 取消 and its close box: the dialog goes, nothing changes.
int SettingsCancelCBK(int panel, int control, int event, void* callbackData, int eventData1,
                      int eventData2);

// The dialog's panel handle, 0 before it was first shown.
int SettingsPanel();
