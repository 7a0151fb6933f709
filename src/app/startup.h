#pragma once

// Starting the panel program and ending it: the one way the program, its
// tests and the other programs that run the real panel bring it up.

#include "rte/ui.h"

#include <string>

struct PanelOptions {
    std::string form = "Kestrap.uir"; // the main panel's form, found as LoadPanel finds it
    std::string programFolder;        // empty: chosen as a program's start chooses it
    bool board = true;                // the simulated board, in the port list first
    bool monitor = true;              // the traffic monitor (Ctrl+M)
    // Callbacks to bind the form's names to instead of the panel's own
    // (a program that watches them); null for the panel's own.
    const CallbackEntry* callbacks = nullptr;
    int callbackCount = 0;
};

// With the engine started: makes the panel's controls and callbacks known
// to the engine and ties its layers together (RegisterPanelCallbacks); sets
// the logic's state as at a
// program's start (no port, nothing sent, no instruction); loads the panel
// and gives it what it kept (its settings and language) and its program
// folder; shows it and calls init. Returns panelHandle, or the load's
// negative status (LoadErrorText says why).
int StartPanel(const PanelOptions& options);

// Stops following the program folder and discards the panel.
void EndPanel();
