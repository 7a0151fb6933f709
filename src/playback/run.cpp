#include "run.h"

#include "app/panel/controls.h"
#include "app/panel/groups.h"
#include "app/panel/state.h"
#include "control/move.h"
#include "player.h"
#include "rte/status.h"
#include "rte/ui.h"

#include <string>

namespace {

const char kReadTitle[] = "读取步骤";
const char kNotAFile[] = "这不是一个普通文件（可能是管道、设备或文件夹），不能作为步骤读取。";
const char kPlayedEmpty[] = "这一步按空步骤处理，没有发送任何内容。";
const char kOncePerRun[] = "本次自动运行中不再提示无法读取的步骤。";

// A run tells of the first step it cannot read and then goes on quietly:
// the message is modal and holds the run's ticks while it is up, so one per
// lap would stall the run for as long as the bad step stays.
bool faultToldThisRun = false;

void tellUnreadable(const StepReadFault& fault, bool duringRun) {
    std::string message = std::string("无法读取步骤文件 ") + fault.path + "：";
    message += fault.status == RTE_ERR_NOT_REGULAR_FILE ? kNotAFile : fault.reason;
    message += "\n";
    message += kPlayedEmpty;
    if (duringRun)
        message += kOncePerRun;
    MessagePopup(kReadTitle, message.c_str());
}

bool running() {
    int state = 0;
    GetCtrlVal(panelHandle, PANEL_GOLED, &state);
    return state != 0;
}

void setRunGroupDimmed(int dimmed) {
    for (int control : kRunGroup)
        SetCtrlAttribute(panelHandle, control, ATTR_DIMMED, dimmed);
    // Another program is not opened under a running one.
    SetCtrlAttribute(panelHandle, PANEL_OPENPROGRAM, ATTR_DIMMED, dimmed);
}

// The timer is precise and the engine drops a tick that falls due while a
// callback runs, so the steps keep their period and never overlap.
void start() {
    faultToldThisRun = false;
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
    if (event != EVENT_TIMER_TICK)
        return 0;
    const StepReadFault fault = StepByStep();
    if (fault.status < 0 && !faultToldThisRun) {
        faultToldThisRun = true;
        tellUnreadable(fault, true);
    }
    return 0;
}

int StepCBK(int, int, int event, void*, int, int) {
    if (event != EVENT_COMMIT)
        return 0;
    if (const StepReadFault fault = StepByStep(); fault.status < 0)
        tellUnreadable(fault, false);
    return 0;
}

void StopRun() {
    if (running())
        stop();
}
