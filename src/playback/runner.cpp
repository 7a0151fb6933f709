#include "runner.h"

#include "control/move.h"
#include "link/backlog.h"
#include "motion/settings.h"
#include "panel/state.h"
#include "player.h"
#include "readings.h"
#include "rte/rs232.h"
#include "rte/status.h"
#include "view.h"

#include <string>

namespace {

RunClock clock;
bool going = false;
double period = 0;

// A run tells of the first step it cannot read and then goes on quietly:
// the message is modal on the panel and holds the run's ticks while it is
// up, so one per lap would stall the run for as long as the bad step stays.
bool faultToldThisRun = false;

void tellUnreadable(const StepReadFault& fault, bool duringRun) {
    PlaybackView* view = CurrentPlaybackView();
    if (!view)
        return;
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
    view->message(TR("playback", "读取步骤"), message);
}

// Whether this run has said that its period is too short for the line, and
// that it is too short for a pose to be reached.
bool periodNoticeGiven = false;
bool poseNoticeGiven = false;

void notice(const Text& text) {
    if (PlaybackView* view = CurrentPlaybackView())
        view->notice(text);
}

void clearNotices() {
    if (PlaybackView* view = CurrentPlaybackView())
        view->clearNotices();
}

// Once a run: a step that needs the line for longer than a period means the
// period is too short for the baud rate. Said as a notice, which holds
// nothing up, unlike a message box, which would pause the run.
void checkPeriod() {
    if (periodNoticeGiven)
        return;
    const long baud = GetComBaudRate(ComPort);
    const int bytes = LastStepBytes();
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
               .arg(Decimal(period, 2))
               .arg(baud)
               .arg(bytes)
               .arg(Decimal(needed, 3)));
}

// Once a run: under the speed limit, a step whose glide to its pose takes
// longer than a period is cut off by the next step, so its pose is never
// reached. Said as a notice, which holds nothing up.
void checkPose(int step) {
    const int moveMs = LastStepMoveMs();
    if (poseNoticeGiven || moveMs <= 0 || moveMs <= period * 1000.0 + 0.5)
        return;
    poseNoticeGiven = true;
    notice(TR("playback",
              "周期 %1 秒太短：在速度限制（每秒 %2 度）下，步骤 %3 要 %4 秒才能转到它的姿态，"
              "下一步开始时它还没有到达，它本身的指令也不会发出。")
               .arg(Decimal(period, 2))
               .arg(Motion.speed)
               .arg(step + 1)
               .arg(Decimal(moveMs / 1000.0, 2)));
}

// One step of the run.
void playStep() {
    PlaybackView* view = CurrentPlaybackView();
    if (!view)
        return;
    const int step = view->currentStep();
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
    if (port == ComPort && going)
        playStep();
}

} // namespace

void SetRunClock(const RunClock& ticks) {
    clock = ticks;
    going = false;
}

bool RunGoing() { return going; }

double RunPeriod() { return period; }

void StartRun(double seconds) {
    faultToldThisRun = false;
    periodNoticeGiven = false;
    poseNoticeGiven = false;
    clearNotices();
    period = seconds;
    if (clock.start)
        clock.start(seconds);
    going = true;
    if (PlaybackView* view = CurrentPlaybackView())
        view->runStarted();
}

// A move under way ends where it is: STOP stops the arm.
void StopRun() {
    if (!going)
        return;
    CancelOutQCallback(ComPort, playWaitingStep);
    if (clock.stop)
        clock.stop();
    StopMotion();
    going = false;
    if (PlaybackView* view = CurrentPlaybackView())
        view->runStopped();
}

void RunTick() {
    // The step before is still on its way: this one waits for it, rather
    // than piling steps up behind it. Ticks meanwhile add no more steps.
    if (GetOutQLen(ComPort) > 0)
        CallWhenOutQAtMost(ComPort, 0, playWaitingStep);
    else
        playStep();
}

bool SingleStep() {
    const int waiting = GetOutQLen(ComPort);
    if (waiting > PRESS_BACKLOG) {
        // The line has stalled: a step played now could not go out whole.
        clearNotices();
        notice(TR("playback", "串口还有 %1 个字节没有发出，这一步没有执行。"
                              "请等舵机板收完后再按“单步”。")
                   .arg(waiting));
        return false;
    }
    clearNotices();
    if (const StepReadFault fault = StepByStep(); fault.status < 0)
        tellUnreadable(fault, false);
    return true;
}
