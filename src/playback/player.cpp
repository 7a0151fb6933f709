#include "player.h"

#include "control/commanded.h"
#include "control/knobs.h"
#include "control/move.h"
#include "motion/guard.h"
#include "motion/plan.h"
#include "motion/settings.h"
#include "panel/controls.h"
#include "panel/state.h"
#include "rte/ui.h"
#include "run.h"
#include "steps/generate.h"
#include "steps/stepfile.h"
#include "steps/store.h"

#include <algorithm>
#include <string>

namespace {

// Fills DictBuffer with the step file's first line, as the step list reads
// it too (a zero byte ends the text for showing, jumping, judging and sending
// alike; nothing of an earlier text is left past it; CR LF ends a line). A
// file that is simply missing is an empty step, not a fault.
StepReadFault readStep(int step) {
    StepReadFault fault;
    StepFilePath(step, fault.path);
    const StepFileRead read = ReadStepText(step, DictBuffer);
    fault.status = read.status;
    fault.reason = read.reason;
    return fault;
}

// Refuses a step whose bytes, as the board reads them, break a limit:
// nothing is sent, a run stops, and the operator is told which step,
// channel and angle. Returns whether the step was refused.
bool refusedByLimits(int step, const Breach& breach) {
    if (!breach)
        return false;
    int running = 0;
    GetCtrlVal(panelHandle, PANEL_GOLED, &running);
    StopRun();
    char path[STEP_PATH_SIZE];
    StepFilePath(step, path);
    Text message;
    if (breach.kind == Breach::TRAVEL) {
        message =
            running ? TR("playback", "步骤 %1（%2）要把通道 %3 转到 %4 度，超出了这个通道的行程限制"
                                     "（%5 到 %6 度）。这一步没有发送。\n自动运行已停止。")
                    : TR("playback", "步骤 %1（%2）要把通道 %3 转到 %4 度，超出了这个通道的行程限制"
                                     "（%5 到 %6 度）。这一步没有发送。");
        message.arg(step + 1)
            .arg(path)
            .arg(breach.channel)
            .arg(breach.angle)
            .arg(Motion.lowest[breach.channel])
            .arg(Motion.highest[breach.channel]);
        MessagePopup(TR("playback", "行程限制"), message);
    } else {
        message = running ? TR("playback",
                               "步骤 %1（%2）在同一步里先把通道 %3 转到 %4 度，紧接着又转到 %5 度，"
                               "舵机会跳过去，超过速度限制（每秒 %6 度）。这一步没有发送。"
                               "\n自动运行已停止。")
                          : TR("playback",
                               "步骤 %1（%2）在同一步里先把通道 %3 转到 %4 度，紧接着又转到 %5 度，"
                               "舵机会跳过去，超过速度限制（每秒 %6 度）。这一步没有发送。");
        message.arg(step + 1)
            .arg(path)
            .arg(breach.channel)
            .arg(breach.before)
            .arg(breach.angle)
            .arg(Motion.speed);
        MessagePopup(TR("playback", "速度限制"), message);
    }
    return true;
}

int lastStepBytes = 0;  // what the last step executed sends
int lastStepMoveMs = 0; // how long its paced move takes to reach its pose

// Sends the text box's first line and a carriage return, having judged them
// as the board will read them; under the speed limit the servos are taken
// to the pose they end at first (control/move.h). Once the bytes are out,
// every knob shows the angle its channel was last sent, and records it as
// sent, so that a repeat timer left running does not send it again.
// Returns false, having sent nothing, for a step that breaks a limit.
bool playText(int step) {
    int len = 0;
    GetTextBoxLineLength(panelHandle, PANEL_CODEBOX, 0, &len);
    // The box holds just what was read; the bound keeps the carriage return
    // inside DictBuffer whatever it reports.
    len = std::clamp(len, 0, static_cast<int>(MAX_STEP_TEXT));
    // The bytes as they are now: the buffer may change before a paced move
    // sends them.
    std::string bytes(DictBuffer, static_cast<std::size_t>(len));
    bytes += '\r';
    const std::vector<wire::Move> moves = MovesIfSent(bytes.data(), static_cast<int>(bytes.size()));
    if (refusedByLimits(step, FirstBreach(moves)))
        return false;
    DictBuffer[len] = '\r';
    int target[CHANNEL_COUNT];
    FinalAngles(moves, target);
    lastStepBytes = len + 1;
    lastStepMoveMs = MoveTo(target, [bytes = std::move(bytes)] {
        SendBytes(bytes.data(), static_cast<int>(bytes.size()));
        for (const Channel& ch : kChannels)
            if (CommandKnown(ch.channel))
                SetKnobToSentAngle(ch.channel, CommandedAngle(ch.channel));
    });
    return true;
}

} // namespace

int LastStepBytes() { return lastStepBytes; }

int LastStepMoveMs() { return lastStepMoveMs; }

StepReadFault StepByStep() {
    lastStepBytes = 0;
    lastStepMoveMs = 0;
    const int i = CurrentStep();
    const StepReadFault fault = readStep(i);
    ResetTextBox(panelHandle, PANEL_CODEBOX, DictBuffer);
    int j;
    if (IsReturnText(DictBuffer)) {
        // An item outside the list is passed on: the list then changes nothing.
        j = ReturnItem(DictBuffer);
    } else {
        int lines = 0;
        GetNumTextBoxLines(panelHandle, PANEL_CODEBOX, &lines);
        if (lines > 0 && !playText(i))
            return fault; // the check mark stays on the refused step
        j = i + 1;
        if (j > STEP_COUNT - 1)
            j = 0;
    }
    SetCtrlIndex(panelHandle, PANEL_STEPLIST, j);
    CheckListItem(panelHandle, PANEL_STEPLIST, j, 1);
    ShowSaveTarget();
    return fault;
}
