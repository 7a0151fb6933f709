#include "run.h"

#include "app/panel/controls.h"
#include "app/panel/groups.h"
#include "app/panel/state.h"
#include "control/move.h"
#include "player.h"
#include "rte/ui.h"

namespace {

bool running() {
    int state = 0;
    GetCtrlVal(panelHandle, PANEL_GOLED, &state);
    return state != 0;
}

void setRunGroupDimmed(int dimmed) {
    for (int control : kRunGroup)
        SetCtrlAttribute(panelHandle, control, ATTR_DIMMED, dimmed);
}

// The timer is precise and the engine drops a tick that falls due while a
// callback runs, so the steps keep their period and never overlap.
void start() {
    double period = 0;
    GetCtrlVal(panelHandle, PANEL_PERIOD, &period);
    SetCtrlAttribute(panelHandle, PANEL_RUNTIMER, ATTR_INTERVAL, period);
    SetCtrlAttribute(panelHandle, PANEL_RUNTIMER, ATTR_ENABLED, 1);
    SetCtrlAttribute(panelHandle, PANEL_GO, ATTR_LABEL_TEXT, "S__TOP");
    SetCtrlVal(panelHandle, PANEL_GOLED, 1);
    setRunGroupDimmed(1);
    SetCtrlAttribute(panelHandle, PANEL_SETTINGS, ATTR_DIMMED, 1);
}

// A move under way ends where it is: STOP stops the arm.
void stop() {
    SetCtrlAttribute(panelHandle, PANEL_RUNTIMER, ATTR_ENABLED, 0);
    StopMove();
    SetCtrlAttribute(panelHandle, PANEL_GO, ATTR_LABEL_TEXT, "__GO");
    SetCtrlVal(panelHandle, PANEL_GOLED, 0);
    setRunGroupDimmed(0);
    SetCtrlAttribute(panelHandle, PANEL_SETTINGS, ATTR_DIMMED, 0);
}

} // namespace

int GOCBK(int, int, int event, void*, int, int) {
    if (event != EVENT_COMMIT)
        return 0;
    if (running())
        stop();
    else
        start();
    return 0;
}

int TIMERMCBK(int, int, int event, void*, int, int) {
    if (event == EVENT_TIMER_TICK)
        StepByStep();
    return 0;
}

int StepCBK(int, int, int event, void*, int, int) {
    if (event == EVENT_COMMIT)
        StepByStep();
    return 0;
}

void StopRun() {
    if (running())
        stop();
}
