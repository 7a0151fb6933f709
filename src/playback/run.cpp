#include "run.h"

#include "control/move.h"
#include "link/backlog.h"
#include "motion/settings.h"
#include "panel/controls.h"
#include "panel/groups.h"
#include "panel/state.h"
#include "player.h"
#include "rte/rs232.h"
#include "rte/status.h"
#include "rte/ui.h"

#include <charconv>
#include <string>
#include <vector>

namespace {

// A run tells of the first step it cannot read and then goes on quietly:
// the message is modal and holds the run's ticks while it is up, so one per
// lap would stall the run for as long as the bad step stays.
bool faultToldThisRun = false;

void tellUnreadable(const StepReadFault& fault, bool duringRun) {
    // The file, why it cannot be read, and what became of the step.
    Text message = duringRun ? TR("playback", "无法读取步骤文件 %1：%2\n"
                                              "这一步按空步骤处理，没有发送任何内容。"
                                              "本次自动运行中不再提示无法读取的步骤。")
                             : TR("playback", "无法读取步骤文件 %1：%2\n"
                                              "这一步按空步骤处理，没有发送任何内容。");
    message.arg(fault.path);
    if (fault.status == RTE_ERR_NOT_REGULAR_FILE)
        message.arg(TR("playback", "这不是一个普通文件（可能是管道、设备或文件夹），"
                                   "不能作为步骤读取。"));
    else
        message.arg(fault.reason);
    MessagePopup(TR("playback", "读取步骤"), message);
}

// Whether this run has said that its period is too short for the line, and
// that it is too short for a pose to be reached; what the notice line says.
bool periodNoticeGiven = false;
bool poseNoticeGiven = false;
std::vector<Text> notices;

// Adds a notice of this run to the notice line, after those said before.
void notice(const Text& text) {
    if (!notices.empty())
        notices.push_back(Text::verbatim("\n"));
    notices.push_back(text);
    SetCtrlVal(panelHandle, PANEL_NOTICE, Text::joined(notices));
}

bool running() {
    int state = 0;
    GetCtrlVal(panelHandle, PANEL_GOLED, &state);
    return state != 0;
}

// A number with a fixed count of decimals and a decimal point whatever the
// system's language.
std::string decimal(double value, int decimals) {
    char text[32];
    const auto end =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    return std::string(text, end.ptr);
}

// Once a run: a step that needs the line for longer than a period means the
// period is too short for the baud rate. Said on the panel's notice line,
// which holds nothing up, unlike a message box, which would pause the run.
void checkPeriod() {
    if (periodNoticeGiven)
        return;
    const long baud = GetComBaudRate(ComPort);
    const int bytes = LastStepBytes();
    double period = 0;
    GetCtrlAttribute(panelHandle, PANEL_RUNTIMER, ATTR_INTERVAL, &period);
    if (baud <= 0 || bytes <= 0)
        return;
    // Ten bits a byte: a start bit, eight data bits, a stop bit.
    const double needed = bytes * 10.0 / static_cast<double>(baud);
    if (needed <= period)
        return;
    periodNoticeGiven = true;
    notice(TR("playback", "周期 %1 秒对 %2 波特太短：这一步 %3 个字节要 %4 秒才能发完。"
                          "每一步仍然完整、按顺序发出，下一步等上一步发完才发，"
                          "所以运行比所设的周期慢。")
               .arg(decimal(period, 2))
               .arg(baud)
               .arg(bytes)
               .arg(decimal(needed, 3)));
}

// Once a run: under the speed limit, a step whose glide to its pose takes
// longer than a period is cut off by the next step, so its pose is never
// reached. Said on the notice line, which holds nothing up.
void checkPose(int step) {
    const int moveMs = LastStepMoveMs();
    double period = 0;
    GetCtrlAttribute(panelHandle, PANEL_RUNTIMER, ATTR_INTERVAL, &period);
    if (poseNoticeGiven || moveMs <= 0 || moveMs <= period * 1000.0 + 0.5)
        return;
    poseNoticeGiven = true;
    notice(TR("playback",
              "周期 %1 秒太短：在速度限制（每秒 %2 度）下，步骤 %3 要 %4 秒才能转到它的姿态，"
              "下一步开始时它还没有到达，它本身的指令也不会发出。")
               .arg(decimal(period, 2))
               .arg(Motion.speed)
               .arg(step + 1)
               .arg(decimal(moveMs / 1000.0, 2)));
}

// One step of the run.
void playStep() {
    const int step = CurrentStep();
    const StepReadFault fault = StepByStep();
    if (fault.status < 0 && !faultToldThisRun) {
        faultToldThisRun = true;
        tellUnreadable(fault, true);
    }
    checkPeriod();
    checkPose(step);
}

// The step of a tick that found the line busy, once the line is free.
void playWaitingStep(int port) {
    if (port == ComPort && running())
        playStep();
}

void setRunGroupDimmed(int dimmed) {
    for (int control : kRunGroup)
        SetCtrlAttribute(panelHandle, control, ATTR_DIMMED, dimmed);
    // Another program is not opened under a running one, nor is this one
    // changed.
    SetCtrlAttribute(panelHandle, PANEL_OPENPROGRAM, ATTR_DIMMED, dimmed);
    for (int command : kEditCommands)
        SetCtrlAttribute(panelHandle, command, ATTR_DIMMED, dimmed);
}

// The timer is precise and the engine drops a tick that falls due while a
// callback runs, so the steps keep their period and never overlap.
void start() {
    faultToldThisRun = false;
    periodNoticeGiven = false;
    poseNoticeGiven = false;
    notices.clear();
    SetCtrlVal(panelHandle, PANEL_NOTICE, "");
    double period = 0;
    GetCtrlVal(panelHandle, PANEL_PERIOD, &period);
    SetCtrlAttribute(panelHandle, PANEL_RUNTIMER, ATTR_INTERVAL, period);
    SetCtrlAttribute(panelHandle, PANEL_RUNTIMER, ATTR_ENABLED, 1);
    SetCtrlAttribute(panelHandle, PANEL_GO, ATTR_LABEL_TEXT, TR("playback", "S__TOP"));
    SetCtrlVal(panelHandle, PANEL_GOLED, 1);
    setRunGroupDimmed(1);
    SetCtrlAttribute(panelHandle, PANEL_SETTINGS, ATTR_DIMMED, 1);
}

// A move under way ends where it is: STOP stops the arm.
void stop() {
    CancelOutQCallback(ComPort, playWaitingStep);
    SetCtrlAttribute(panelHandle, PANEL_RUNTIMER, ATTR_ENABLED, 0);
    StopMotion();
    SetCtrlAttribute(panelHandle, PANEL_GO, ATTR_LABEL_TEXT, TR("playback", "__GO"));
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
    // The focus stays on GO/STOP, where Space starts or stops the run: the
    // control it was on may just have been dimmed, and the next one along
    // is Quit.
    SetActiveCtrl(panelHandle, PANEL_GO);
    return 0;
}

int TIMERMCBK(int, int, int event, void*, int, int) {
    if (event != EVENT_TIMER_TICK)
        return 0;
    // The step before is still on its way: this one waits for it, rather
    // than piling steps up behind it. Ticks meanwhile add no more steps.
    if (GetOutQLen(ComPort) > 0)
        CallWhenOutQAtMost(ComPort, 0, playWaitingStep);
    else
        playStep();
    return 0;
}

int StepCBK(int, int, int event, void*, int, int) {
    if (event != EVENT_COMMIT)
        return 0;
    const int waiting = GetOutQLen(ComPort);
    if (waiting > PRESS_BACKLOG) {
        // The line has stalled: a step played now could not go out whole.
        SetCtrlVal(panelHandle, PANEL_NOTICE,
                   TR("playback", "串口还有 %1 个字节没有发出，这一步没有执行。"
                                  "请等舵机板收完后再按“单步”。")
                       .arg(waiting));
        return 0;
    }
    SetCtrlVal(panelHandle, PANEL_NOTICE, "");
    if (const StepReadFault fault = StepByStep(); fault.status < 0)
        tellUnreadable(fault, false);
    return 0;
}

void StopRun() {
    if (running())
        stop();
}
