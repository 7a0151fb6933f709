#pragma once

// The user-interface part of the run-time engine: panels loaded from a form
// file, controls addressed by (panel handle, control identifier), control
// callbacks, timer controls, the text box, the check-mark list, message
// popups and the event loop. Texts given as Text are shown in the language
// chosen (text.h), follow it when it changes, and read back as their source;
// texts given as plain strings are shown as they stand. Every operation
// returns a status (status.h);
// one that names a panel, control or item that does not exist changes nothing.
// All of them must be called on the thread that called InitCVIRTEEx.

#include "engine.h"
#include "status.h"
#include "text.h"

// Events delivered to control callbacks (the event argument).
enum {
    EVENT_COMMIT = 1,      // a command button was pressed (mouse, Space or its shortcut), the
                           // operator chose an item of a ring, or changed a list's marks
    EVENT_VAL_CHANGED = 2, // the operator changed a control's value
    EVENT_LEFT_CLICK = 3,  // left mouse button pressed on the control
    EVENT_RIGHT_CLICK = 5, // right mouse button pressed on the control
    EVENT_KEYPRESS = 7,    // a key pressed while the control has the focus; data 1 = key code
    EVENT_GOT_FOCUS = 11,
    EVENT_LOST_FOCUS = 12,
    EVENT_TIMER_TICK = 15, // a timer control's interval elapsed
    // Extended mouse events, only after EnableExtendedMouseEvents (mouse.h).
    EVENT_POINTER_MOVED = 14000, // data 1 = y, data 2 = x, relative to the panel
    EVENT_RIGHT_BUTTON_RELEASED = 14001,
    EVENT_LEFT_BUTTON_RELEASED = 14002,
};

// Key codes of EVENT_KEYPRESS: a printable key gives its character code,
// other keys one of the codes below; the modifier bits are added to either.
enum {
    KEY_ESC = 0x0100,
    KEY_TAB = 0x0400,
    KEY_ENTER = 0x0500, // Return and the keypad's Enter
    KEY_BACKSPACE = 0x0600,
    KEY_DELETE = 0x0700,
    KEY_UP = 0x0800,
    KEY_DOWN = 0x0900,
    KEY_LEFT = 0x0A00,
    KEY_RIGHT = 0x0B00,
    KEY_PAGE_UP = 0x0C00,
    KEY_PAGE_DOWN = 0x0D00,
    KEY_HOME = 0x0E00,
    KEY_END = 0x0F00,
    KEY_F1 = 0x1000, // F1 to F12 are KEY_F1 + n * 0x100
    KEY_OTHER = 0x2000,
    KEY_MOD_SHIFT = 0x10000,
    KEY_MOD_CTRL = 0x20000,
    KEY_MOD_ALT = 0x40000,
};

// Control attributes.
enum {
    ATTR_DIMMED = 500,     // int: 1 greys the control out and it takes no input; 0 usable
    ATTR_LABEL_TEXT = 641, // string: a button's label, or a command's menu entry; "__X"
                           // marks X as its shortcut
    ATTR_INTERVAL = 1270,  // double: a timer control's interval in seconds
    ATTR_ENABLED = 1271,   // int: 1 a timer control ticks, 0 it does not
    // From here on: attributes of the program's own control classes
    // (rte/controlclasses.h).
    ATTR_PROGRAM_FIRST = 20000,
};

// A panel attribute and a system attribute that are accepted (with any
// value) and ignored: the toolkit already behaves as a program setting them
// asks. Any other number is refused.
enum { ATTR_PANEL_IGNORED = 622, ATTR_SYSTEM_IGNORED = 1420 };

// Panel attributes with string values (UTF-8).
enum {
    ATTR_TITLE = 1500, // the window's title
    // The window's place, size and state (maximized, say) as an opaque text,
    // for keeping between runs. Setting a text that was not got from a panel,
    // or that fits no screen now, leaves the window where and as it was (or
    // brings it onto a screen) and returns RTE_ERR_BAD_VALUE_TYPE.
    ATTR_PANEL_GEOMETRY = 1501,
};

// A control callback: panel handle, control identifier, event, the control's
// callback data, event data 1 and 2. Its result is not used.
using CtrlCallbackPtr = int (*)(int panel, int control, int event, void* callbackData,
                                int eventData1, int eventData2);

// Kinds of control, as bits, so that one value can name several.
enum {
    CTRL_ANY_KIND = 0,
    CTRL_COMMAND_BUTTON = 1 << 0,
    CTRL_KNOB = 1 << 1,
    CTRL_NUMERIC = 1 << 2,        // an integer numeric
    CTRL_DOUBLE_NUMERIC = 1 << 3, // a numeric holding a double
    CTRL_RING = 1 << 4,           // a list of labelled values
    CTRL_INDICATOR = 1 << 5,
    CTRL_TEXT_BOX = 1 << 6,
    CTRL_LIST_BOX = 1 << 7, // with check marks
    CTRL_TIMER = 1 << 8,
    CTRL_TEXT_MESSAGE = 1 << 9, // a line of text that only the program sets
    CTRL_COMMAND = 1 << 10,     // an entry of a menu, with its shortcut: the form's action
};

struct CallbackEntry {
    const char* name;
    CtrlCallbackPtr function;
    int kinds = CTRL_ANY_KIND; // the kinds of control whose events it is written for
};

// Makes callbacks known by the names that a form's controls carry. Must be
// called before LoadPanel; a later call replaces the table.
void RegisterCallbacks(const CallbackEntry* table, int count);

// A control that the application's logic addresses, and so needs on the
// panel: its identifier, the kinds it may be (CTRL_ bits), and the callback
// it must carry (null when it needs none).
struct RequiredControl {
    int id;
    int kinds;
    const char* callback;
};

// Says what the panel with resource identifier panelId must hold for the
// logic to work; LoadPanel refuses a form that falls short. A later call for
// the same panel replaces the table; count 0 removes it.
void RequireControls(int panelId, const RequiredControl* table, int count);

// Starts the toolkit. argv is the program's null-terminated argument vector;
// only argv[0] is used, so no argument changes the program's behaviour.
// Returns 1 when the engine is ready, and 0 when there is no display to open
// (none is named, or the one named does not answer): then nothing is shown
// and InitErrorText() says which, for example "DISPLAY is not set". A
// toolkit that fails to start although a display answered (its windowing
// plugin is missing) does not return: one line on stderr says why and the
// program ends with -1 before any window shows.
int InitCVIRTEEx(void* instance, char** argv, void* reserved);
const char* InitErrorText();

// Loads the top-level panel whose resource identifier is panelId from a form
// file. A relative file name is looked up in the executable's folder. Returns
// a handle (> 0) or RTE_ERR_LOAD_FAILED when the file is missing, unreadable,
// not a regular file, larger than a form can be (1 MiB), malformed, nested
// deeper than a form is (100 elements), expanding entities to more than a
// small total (64 KiB), holds no such panel, gives two controls one
// identifier, names a callback that is not registered or puts one on a kind
// of control it is not written for, or lacks what RequireControls asks;
// LoadErrorText() then says why, naming the file. The size, the nesting and
// the entities are checked before anything is built from the form, so a
// hostile form costs bounded time and memory.
int LoadPanel(int parent, const char* fileName, int panelId);
const char* LoadErrorText();

// A text of the panel's form (a label read from it), translated as the
// form's own texts are.
Text FormText(int panel, const char* source);

int DisplayPanel(int panel); // shows the panel
// Calls callback(panel) once, from the event loop, after the panel has next
// been drawn on the screen (for a panel about to be shown: its first
// sight), for work that the window need not wait for. A shown panel is
// drawn again for it.
using PanelDrawnCallbackPtr = void (*)(int panel);
int CallWhenPanelDrawn(int panel, PanelDrawnCallbackPtr callback);
int DiscardPanel(int panel); // destroys the panel and its controls; its handle becomes invalid

// Shows the panel as a dialog over the program's other windows, which take
// no input while it is shown, and returns at once: its controls' callbacks
// then run from the event loop like any others. RemovePopup hides it again
// (its controls keep their values). RTE_ERR_BAD_PANEL for no such panel.
int InstallPopup(int panel);
int RemovePopup(int panel);

int SetPanelAttribute(int panel, int attribute, int value);
int SetPanelAttribute(int panel, int attribute,
                      const char* value); // ATTR_TITLE, ATTR_PANEL_GEOMETRY
int SetPanelAttribute(int panel, int attribute, const Text& value); // ATTR_TITLE
// Copies a string attribute, terminated, into buffer (bufferSize bytes); a
// title given as Text reads back as its source.
int GetPanelAttribute(int panel, int attribute, char* buffer, int bufferSize);
int SetSystemAttribute(int attribute, int value);

// Values. Knobs, numerics, rings (a list of labelled values) and indicators
// hold ints; the period numeric holds a double, read as an int it is rounded.
// Setting a value calls no callback; a value beyond a control's range is
// brought into it, as the control itself would.
int GetCtrlVal(int panel, int control, int* value);
int GetCtrlVal(int panel, int control, double* value);
int SetCtrlVal(int panel, int control, int value);
int SetCtrlVal(int panel, int control, double value);
// A ring's value as text: its item's value from the form ("itemValues"), or
// else the item's text; UTF-8, copied terminated into value (bufferSize
// bytes). Setting a ring's value chooses the item with that value; setting a
// text message's shows the text (UTF-8), as it stands, or in the language
// chosen when it is given as Text. RTE_ERR_BAD_VALUE_TYPE for other controls.
int GetCtrlVal(int panel, int control, char* value, int bufferSize);
int SetCtrlVal(int panel, int control, const char* value);
int SetCtrlVal(int panel, int control, const Text& value);

int SetCtrlAttribute(int panel, int control, int attribute, int value);
int SetCtrlAttribute(int panel, int control, int attribute, double value);
int SetCtrlAttribute(int panel, int control, int attribute, const char* value); // UTF-8
int SetCtrlAttribute(int panel, int control, int attribute, const Text& value);
int GetCtrlAttribute(int panel, int control, int attribute, int* value);
int GetCtrlAttribute(int panel, int control, int attribute, double* value);
// Copies a string attribute, terminated, into buffer (bufferSize bytes, UTF-8):
// a label reads back as the program set it (as its source, when it was given
// as Text), or as the form gave it, whatever language it is shown in.
int GetCtrlAttribute(int panel, int control, int attribute, char* buffer, int bufferSize);

// Gives a control the keyboard focus within its panel. RTE_ERR_BAD_VALUE_TYPE
// for a dimmed control or one that takes no focus.
int SetActiveCtrl(int panel, int control);

// Text box. Its text is bytes: one character shown per byte, so any byte of a
// step text shows and comes back unchanged. A line ends at a line feed, a
// carriage return or both together.
int ResetTextBox(int panel, int control, const char* text); // whole text replaced
int GetNumTextBoxLines(int panel, int control, int* lines); // 0 when empty
int GetTextBoxLineLength(int panel, int control, int line, int* length);
// Copies the line and a terminating zero into buffer. A line that does not fit
// in bufferSize bytes is not copied (the buffer is left unchanged) and
// RTE_ERR_BUFFER_TOO_SMALL is returned. A line holding a character the
// operator typed that is not a single byte (a Chinese character, say) is not
// copied either: RTE_ERR_NOT_ONE_BYTE, the buffer left unchanged.
int GetTextBoxLine(int panel, int control, int line, char* buffer, int bufferSize);

// Check-mark list. With the form's exclusive setting, checking an item (by
// the operator or by CheckListItem) removes the marks of the others and makes
// it the current (highlighted) item; the operator checks an item with one
// click on its row, or Space or Enter on it, and a click on its check box
// toggles the mark. Each mark the operator sets or takes off is a commit for
// the list's callback.
int IsListItemChecked(int panel, int control, int index, int* checked);
int CheckListItem(int panel, int control, int index, int checked);
// The first checked item, -1 when none is: one call, where asking item by
// item costs a look-up of the control for each.
int GetFirstCheckedItem(int panel, int control, int* index);
int SetCtrlIndex(int panel, int control, int index);  // the item becomes current
int GetCtrlIndex(int panel, int control, int* index); // -1 when no item is current
int GetNumListItems(int panel, int control, int* count);
// An item's text (UTF-8), which is also what assistive technology reads.
// Replacing it keeps the item's check mark, and whether it is current; it
// calls no callback, and a text equal to the present one changes nothing.
int ReplaceListItem(int panel, int control, int index, const char* text);
int ReplaceListItem(int panel, int control, int index, const Text& text);
// An item's text as the program or the form gave it (its source).
int GetLabelFromIndex(int panel, int control, int index, char* buffer, int bufferSize);

// A modal message box with the title, the message (UTF-8, plain text, wrapped
// at a moderate width however long its words) and an OK button; returns when
// the operator closes it. Callbacks that fall due meanwhile wait (timer ticks
// are skipped) so no callback runs inside another. Once the program is asked
// to stop, the box that is up closes and later ones return at once.
int MessagePopup(const char* title, const char* message);
int MessagePopup(const Text& title, const Text& message);

// A modal question with the title, the message and a button for each of the
// texts that is not empty; returns the number (1 to 3) of the button
// pressed. The last button is the answer that changes nothing: Esc, the
// close box and a program asked to stop give it too. Waits like
// MessagePopup.
enum { VAL_GENERIC_POPUP_BTN1 = 1, VAL_GENERIC_POPUP_BTN2 = 2, VAL_GENERIC_POPUP_BTN3 = 3 };
int GenericMessagePopup(const Text& title, const Text& message, const Text& button1,
                        const Text& button2, const Text& button3);
// The same with the toolkit's Yes and No, No the default: 1 for Yes, 0 for
// No (and when the box is closed).
int ConfirmPopup(const Text& title, const Text& message);

// A menu of count entries (UTF-8; an empty text is a separator line) shown
// under the control, as a button's menu drops down; waits like MessagePopup.
// Returns the index of the entry chosen, or -1 when the operator closes the
// menu without choosing.
int RunPopupMenu(int panel, int control, const char* const* entries, int count);
int RunPopupMenu(int panel, int control, const Text* entries, int count);

// A modal folder chooser with the title, opening at startFolder. Returns 1
// and gives the chosen folder's absolute path (the system's file name
// encoding, its names' own bytes even where they are not text); 0 when the
// operator cancels (the path empty). The buffer forms copy it, terminated,
// and return RTE_ERR_BUFFER_TOO_SMALL when it does not fit.
enum { VAL_NO_DIRECTORY_SELECTED = 0, VAL_DIRECTORY_SELECTED = 1 };
int DirSelectPopup(const char* startFolder, const Text& title, std::string* chosen);
int DirSelectPopup(const char* startFolder, const char* title, char* buffer, int bufferSize);
int DirSelectPopup(const char* startFolder, const Text& title, char* buffer, int bufferSize);

// A modal file chooser with the title, for a file to write (forSaving 1:
// the toolkit asks before one is replaced) or to read, opening at startPath
// (a folder, or a file's path to propose), listing the files that filter
// names ("程序 (*.kestrap)"). Copies the chosen file's absolute path (the
// system's file name encoding), terminated, into buffer and returns
// VAL_EXISTING_FILE_SELECTED or VAL_NEW_FILE_SELECTED; VAL_NO_FILE_SELECTED
// when the operator cancels (buffer empty); RTE_ERR_BUFFER_TOO_SMALL when the
// path does not fit.
enum { VAL_NO_FILE_SELECTED = 0, VAL_EXISTING_FILE_SELECTED = 1, VAL_NEW_FILE_SELECTED = 2 };
int FileSelectPopup(const char* startPath, const Text& filter, const Text& title, int forSaving,
                    char* buffer, int bufferSize);
