/*
 * Lists panel control IDs to be handled as groups; each array's size must match its header
 * declaration.
 */
#include "panel/groups.h"

#include "panel/controls.h"

const int kLinkKnobs[6] = {PANEL_ANGLE5, PANEL_ANGLE4, PANEL_ANGLE3,
                           PANEL_ANGLE2, PANEL_ANGLE1, PANEL_ANGLE0};
const int kLinkOthers[7] = {PANEL_SAVE,   PANEL_CODEBOX, PANEL_CREAT, PANEL_STEP,
                            PANEL_RUTREN, PANEL_GO,      PANEL_ALLM};
const int kPortGroup[2] = {PANEL_COMPORT, PANEL_PORTSET};
// GO is absent, unlike in kLinkOthers, because GOCBK needs it to stop the run.
const int kRunGroup[13] = {PANEL_ANGLE5, PANEL_ANGLE4, PANEL_ANGLE3, PANEL_ANGLE2, PANEL_ANGLE1,
                           PANEL_ANGLE0, PANEL_SAVE,   PANEL_CREAT,  PANEL_STEP,   PANEL_RUTREN,
                           PANEL_PERIOD, PANEL_ALLM,   PANEL_LINK};
// Undimming these must be followed by ShowUndoRedo, as there may be nothing to undo or redo.
const int kEditCommands[8] = {PANEL_INSERTSTEP, PANEL_DELETESTEP, PANEL_MOVEUP, PANEL_MOVEDOWN,
                              PANEL_DUPLICATE,  PANEL_UNDO,       PANEL_REDO,   PANEL_IMPORT};
const int kRunControls[4] = {PANEL_GO, PANEL_GOLED, PANEL_STEP, PANEL_QUIT};
