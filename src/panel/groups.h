#pragma once

// The three groups of controls that are dimmed and made usable together,
// each in the order in which they are switched.

// Link group, usable only while connected: the knobs first, then the rest.
extern const int kLinkKnobs[6];
extern const int kLinkOthers[7];
// Port group, usable only while disconnected.
extern const int kPortGroup[2];
// Run group, dimmed during an automatic run.
extern const int kRunGroup[13];

// What changes the program's steps besides 保存, dimmed during a run too.
extern const int kEditCommands[8];

// What starts, shows and stops a run, and Quit: the program's other windows
// never open over them.
extern const int kRunControls[4];
