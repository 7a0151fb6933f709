#pragma once

// The main panel and the identifiers of its controls. The numbers are the
// keys the form gives its controls; the knobs do not follow channel order.

enum { PANEL = 1 }; // the main panel's identifier in the form file

enum {
    PANEL_QUIT = 2,
    PANEL_LINK = 3,
    PANEL_COMPORT = 4,
    PANEL_LINKLED = 5,
    PANEL_TIMER5 = 7,
    PANEL_ANGLE0 = 8,
    PANEL_ANGLE2 = 9,
    PANEL_ANGLE4 = 10,
    PANEL_ANGLE1 = 11,
    PANEL_ANGLE3 = 12,
    PANEL_ANGLE5 = 13,
    PANEL_TIMER3 = 15,
    PANEL_TIMER1 = 16,
    PANEL_TIMER4 = 17,
    PANEL_TIMER2 = 18,
    PANEL_PORTSET = 19,
    PANEL_ALLM = 20,
    PANEL_CODEBOX = 21,
    PANEL_TIMER0 = 22,
    PANEL_CREAT = 23,
    PANEL_STEPLIST = 24,
    PANEL_RUTREN = 26,
    PANEL_SAVE = 27,
    PANEL_STEP = 28,
    PANEL_RETSTEP = 29,
    PANEL_GO = 30,
    PANEL_PERIOD = 31,
    PANEL_GOLED = 32,
    PANEL_RUNTIMER = 33,
    PANEL_OPENPROGRAM = 34,
    PANEL_SETTINGS = 35,  // opens the motion settings; dimmed during a run
    PANEL_MOVETIMER = 36, // paces the frames of a move under the speed limit
    PANEL_NOTICE = 37,    // a line of text under the run's controls, empty until there is news
    PANEL_LANGUAGE = 40,  // the language the panel speaks; usable at any time
    PANEL_SAVETARGET = 41, // beside 保存: the step a save writes now
    // The step list's menu, each entry with its shortcut.
    PANEL_INSERTSTEP = 42,
    PANEL_DELETESTEP = 43,
    PANEL_MOVEUP = 44,
    PANEL_MOVEDOWN = 45,
    PANEL_DUPLICATE = 46,
    PANEL_UNDO = 47,
    PANEL_REDO = 48,
    PANEL_EXPORT = 49,
    PANEL_IMPORT = 50,
};

// The knobs' own attribute (int): the part of a knob's range that the
// operator may turn it to, shown on its scale; the whole range by default.
// Setting one end past the other takes the other along. The program may
// still set any value in the range.
enum {
    ATTR_ALLOWED_MIN = 20001,
    ATTR_ALLOWED_MAX = 20002,
    // int: a second value a knob marks on its scale where it differs from
    // the knob's own (the angle last sent, say), kept within the range;
    // NO_SENT_VALUE, as at first, for none.
    ATTR_SENT_VALUE = 20003,
};
enum { NO_SENT_VALUE = -2147483647 - 1 };

// The step list holds the 20 steps of a program, items 0 to 19.
enum { STEP_COUNT = 20 };

// The motion settings dialog, a panel of its own form: the speed limit and
// each channel's lowest and highest angle (channel c at SETTINGS_LOW0 + c
// and SETTINGS_HIGH0 + c).
enum { SETTINGS_PANEL = 2 }; // its identifier in the form file

enum {
    SETTINGS_SPEED = 2,
    SETTINGS_OK = 3,
    SETTINGS_CANCEL = 4,
    SETTINGS_FILE = 5, // where the settings are kept, shown to the operator
    SETTINGS_LOW0 = 10,
    SETTINGS_HIGH0 = 20,
};
