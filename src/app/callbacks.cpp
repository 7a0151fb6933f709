/*
 * Ties the names a panel form uses to the functions that answer them, and states which controls
 * the two panels must have. Three constant tables hold this: one maps callback names to functions
 * and control kinds, the other two list the needed controls of the main and the settings panel.
 * RegisterPanelCallbacks hands the tables to the engine, then joins the link, playback, motion and
 * step parts through handlers and hooks. The tables meet only through the callback's name, a plain
 * string, so a misspelt name still compiles.
 */
#include "callbacks.h"

#include "control/centre.h"
#include "control/knobs.h"
#include "control/move.h"
#include "control/movetimer.h"
#include "language.h"
#include "link/link.h"
#include "motionsettings.h"
#include "panel/controls.h"
#include "playback/run.h"
#include "playback/steplist.h"
#include "program.h"
#include "shell.h"
#include "steps/edit.h"
#include "steps/generate.h"
#include "steps/history.h"
#include "steps/program.h"
#include "steps/return.h"
#include "steps/share.h"
#include "steps/store.h"
#include "widgets/register.h"

namespace {
// Short names for the kinds used most below; the kind of a callback and the kind of the control
// that carries it are written with the same constant in both tables.
constexpr int kButton = CTRL_COMMAND_BUTTON;
constexpr int kKnob = CTRL_KNOB;
constexpr int kTimer = CTRL_TIMER;
} // namespace

// One table serves both panels, so the settings panel's OK and Cancel callbacks stand here too. A
// new callback needs its row here, and a row in a control table below for the control that carries
// it. Constants at namespace scope are private to their file by default; the extern declaration in
// callbacks.h is what lets other files see this one.
const CallbackEntry kCallbackTable[] = {
    {"LinkCBK", LinkCBK, kButton},
    {"QUITCBK", QUITCBK, kButton},
    {"Tune0CBK", Tune0CBK, kKnob},
    {"Tune1CBK", Tune1CBK, kKnob},
    {"Tune2CBK", Tune2CBK, kKnob},
    {"Tune3CBK", Tune3CBK, kKnob},
    {"Tune4CBK", Tune4CBK, kKnob},
    {"Tune5CBK", Tune5CBK, kKnob},
    {"Timer0CBK", Timer0CBK, kTimer},
    {"Timer1CBK", Timer1CBK, kTimer},
    {"Timer2CBK", Timer2CBK, kTimer},
    {"Timer3CBK", Timer3CBK, kTimer},
    {"Timer4CBK", Timer4CBK, kTimer},
    {"Timer5CBK", Timer5CBK, kTimer},
    {"AllMCBK", AllMCBK, kButton},
    {"CreatCBK", CreatCBK, kButton},
    {"RutrenCBK", RutrenCBK, kButton},
    {"SaveCBK", SaveCBK, kButton},
    {"StepCBK", StepCBK, kButton},
    {"GOCBK", GOCBK, kButton},
    {"TIMERMCBK", TIMERMCBK, kTimer},
    {"OpenProgramCBK", OpenProgramCBK, kButton},
    {"MOVETIMERCBK", MOVETIMERCBK, kTimer},
    {"SettingsCBK", SettingsCBK, kButton},
    {"SettingsOkCBK", SettingsOkCBK, kButton},
    {"SettingsCancelCBK", SettingsCancelCBK, kButton},
    {"LanguageCBK", LanguageCBK, CTRL_RING},
    {"StepListCBK", StepListCBK, CTRL_LIST_BOX},
    {"InsertStepCBK", InsertStepCBK, CTRL_COMMAND},
    {"DeleteStepCBK", DeleteStepCBK, CTRL_COMMAND},
    {"MoveStepUpCBK", MoveStepUpCBK, CTRL_COMMAND},
    {"MoveStepDownCBK", MoveStepDownCBK, CTRL_COMMAND},
    {"DuplicateStepCBK", DuplicateStepCBK, CTRL_COMMAND},
    {"UndoCBK", UndoCBK, CTRL_COMMAND},
    {"RedoCBK", RedoCBK, CTRL_COMMAND},
    {"ExportProgramCBK", ExportProgramCBK, CTRL_COMMAND},
    {"ImportProgramCBK", ImportProgramCBK, CTRL_COMMAND},
};
// Counted here because the header declares the array without a size, so sizeof works only where
// the rows are visible. It follows the rows by itself: the 37 rows above give 37.
const int kCallbackCount = sizeof kCallbackTable / sizeof kCallbackTable[0];

// Each row ties a control to its kind and callback name: PANEL_GO must be a button carrying
// "GOCBK", which the table above maps to GOCBK with the same kind. A nullptr means that no
// callback is named for the control. Kinds joined with | make one mask, as for PANEL_COMPORT,
// which names both numeric and ring.
const RequiredControl kRequiredControls[] = {
    {PANEL_QUIT, kButton, "QUITCBK"},
    {PANEL_LINK, kButton, "LinkCBK"},
    {PANEL_COMPORT, CTRL_NUMERIC | CTRL_RING, nullptr},
    {PANEL_LINKLED, CTRL_INDICATOR, nullptr},
    {PANEL_PORTSET, CTRL_NUMERIC | CTRL_RING, nullptr},
    {PANEL_ANGLE0, kKnob, "Tune0CBK"},
    {PANEL_ANGLE1, kKnob, "Tune1CBK"},
    {PANEL_ANGLE2, kKnob, "Tune2CBK"},
    {PANEL_ANGLE3, kKnob, "Tune3CBK"},
    {PANEL_ANGLE4, kKnob, "Tune4CBK"},
    {PANEL_ANGLE5, kKnob, "Tune5CBK"},
    {PANEL_TIMER0, kTimer, "Timer0CBK"},
    {PANEL_TIMER1, kTimer, "Timer1CBK"},
    {PANEL_TIMER2, kTimer, "Timer2CBK"},
    {PANEL_TIMER3, kTimer, "Timer3CBK"},
    {PANEL_TIMER4, kTimer, "Timer4CBK"},
    {PANEL_TIMER5, kTimer, "Timer5CBK"},
    {PANEL_ALLM, kButton, "AllMCBK"},
    {PANEL_CODEBOX, CTRL_TEXT_BOX, nullptr},
    {PANEL_CREAT, kButton, "CreatCBK"},
    {PANEL_STEPLIST, CTRL_LIST_BOX, "StepListCBK"},
    {PANEL_RUTREN, kButton, "RutrenCBK"},
    {PANEL_SAVE, kButton, "SaveCBK"},
    {PANEL_STEP, kButton, "StepCBK"},
    {PANEL_RETSTEP, CTRL_NUMERIC, nullptr},
    {PANEL_GO, kButton, "GOCBK"},
    {PANEL_PERIOD, CTRL_DOUBLE_NUMERIC, nullptr},
    {PANEL_GOLED, CTRL_INDICATOR, nullptr},
    {PANEL_RUNTIMER, kTimer, "TIMERMCBK"},
    {PANEL_OPENPROGRAM, kButton, "OpenProgramCBK"},
    {PANEL_SETTINGS, kButton, "SettingsCBK"},
    {PANEL_MOVETIMER, kTimer, "MOVETIMERCBK"},
    {PANEL_NOTICE, CTRL_TEXT_MESSAGE, nullptr},
    {PANEL_LANGUAGE, CTRL_RING, "LanguageCBK"},
    {PANEL_SAVETARGET, CTRL_TEXT_MESSAGE, nullptr},
    {PANEL_INSERTSTEP, CTRL_COMMAND, "InsertStepCBK"},
    {PANEL_DELETESTEP, CTRL_COMMAND, "DeleteStepCBK"},
    {PANEL_MOVEUP, CTRL_COMMAND, "MoveStepUpCBK"},
    {PANEL_MOVEDOWN, CTRL_COMMAND, "MoveStepDownCBK"},
    {PANEL_DUPLICATE, CTRL_COMMAND, "DuplicateStepCBK"},
    {PANEL_UNDO, CTRL_COMMAND, "UndoCBK"},
    {PANEL_REDO, CTRL_COMMAND, "RedoCBK"},
    {PANEL_EXPORT, CTRL_COMMAND, "ExportProgramCBK"},
    {PANEL_IMPORT, CTRL_COMMAND, "ImportProgramCBK"},
};
const int kRequiredControlCount = sizeof kRequiredControls / sizeof kRequiredControls[0];

// The settings panel has its own list because control ids are looked up within a panel. The LOW
// and HIGH fields are addressed as a base id plus 0 to 5, so each group must keep six consecutive
// ids in the form: SETTINGS_HIGH0 + 5 is the last one.
const RequiredControl kRequiredSettingsControls[] = {
    {SETTINGS_SPEED, CTRL_NUMERIC, nullptr},         {SETTINGS_OK, kButton, "SettingsOkCBK"},
    {SETTINGS_CANCEL, kButton, "SettingsCancelCBK"}, {SETTINGS_FILE, CTRL_TEXT_MESSAGE, nullptr},
    {SETTINGS_LOW0 + 0, CTRL_NUMERIC, nullptr},      {SETTINGS_LOW0 + 1, CTRL_NUMERIC, nullptr},
    {SETTINGS_LOW0 + 2, CTRL_NUMERIC, nullptr},      {SETTINGS_LOW0 + 3, CTRL_NUMERIC, nullptr},
    {SETTINGS_LOW0 + 4, CTRL_NUMERIC, nullptr},      {SETTINGS_LOW0 + 5, CTRL_NUMERIC, nullptr},
    {SETTINGS_HIGH0 + 0, CTRL_NUMERIC, nullptr},     {SETTINGS_HIGH0 + 1, CTRL_NUMERIC, nullptr},
    {SETTINGS_HIGH0 + 2, CTRL_NUMERIC, nullptr},     {SETTINGS_HIGH0 + 3, CTRL_NUMERIC, nullptr},
    {SETTINGS_HIGH0 + 4, CTRL_NUMERIC, nullptr},     {SETTINGS_HIGH0 + 5, CTRL_NUMERIC, nullptr},
};
const int kRequiredSettingsControlCount =
    sizeof kRequiredSettingsControls / sizeof kRequiredSettingsControls[0];

void RegisterPanelCallbacks() {
    RegisterPanelWidgets();
    RegisterCallbacks(kCallbackTable, kCallbackCount);
    // Each list goes with the panel it describes; swapping the two would check ids against the
    // wrong form.
    RequireControls(PANEL, kRequiredControls, kRequiredControlCount);
    RequireControls(SETTINGS_PANEL, kRequiredSettingsControls, kRequiredSettingsControlCount);
    // StopRun and StopMotion are handed over here, not called. Losing the link and the link going
    // down are separate events with separate handlers, so replacing one leaves the other in place.
    SetLinkLostHandler(StopRun);
    SetLinkDownHandler(StopMotion);
    ShowServosOnKnobs();
    PaceMovesByPanelTimer();
    ShowPlaybackOnPanel();
    // A saved step and a changed list have a hook each, so the step list is kept up to date in
    // both cases.
    SetStepSavedHook(ShowSavedStep);
    SetStepsChangedHook(ShowStepReadings);
}
