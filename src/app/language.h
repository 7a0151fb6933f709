#pragma once

// The language the panel, the board's window and the traffic monitor speak:
// Chinese, the program's own, or English, chosen in PANEL_LANGUAGE at any
// time and kept for the user, so that the next start speaks it too.

// Shows everything in the language kept for the user, or in Chinese when
// none is kept (or the one kept cannot be shown), and sets PANEL_LANGUAGE to
// it. Called once the panel is loaded, before it is shown.
void RestoreLanguage();

// On commit (the operator chose an item of PANEL_LANGUAGE): shows everything
// in that language at once and keeps the choice. A language that cannot be
// shown is refused with a message, and the ring goes back to the one shown.
int LanguageCBK(int panel, int control, int event, void* callbackData, int eventData1,
                int eventData2);
