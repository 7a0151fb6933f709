#include "player.h"

#include "control/commanded.h"
#include "control/move.h"
#include "motion/guard.h"
#include "motion/plan.h"
#include "motion/settings.h"
#include "panel/controls.h"
#include "panel/state.h"
#include "runner.h"
#include "steps/instruction.h"
#include "steps/stepfile.h"
#include "view.h"

#include <cstring>
#include <string>

namespace {

PlaybackView* view = nullptr;

// Refuses a step whose bytes, as the board reads them, break a limit:
// nothing is sent, a run stops, and the operator is told which step,
// channel and angle. Returns whether the step was refused.
bool refusedByLimits(int step, const Breach& breach) {
    if (!breach)
        return false;
    const bool running = RunGoing();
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
        view->message(TR("playback", "行程限制"), message);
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
        view->message(TR("playback", "速度限制"), message);
    }
    return true;
}

int lastStepBytes = 0;  // what the last step executed sends
int lastStepMoveMs = 0; // how long its paced move takes to reach its pose

// The length of the line that a text plays, as a text box shows the text:
// up to its first line end (a carriage return, or a line feed), or -1 for
// an empty text, which has no line at all.
int playedLength(const char* text) {
    if (text[0] == '\0')
        return -1;
    return static_cast<int>(std::strcspn(text, "\r\n"));
}

// Sends the text's first line and a carriage return, having judged them as
// the board will read them; under the speed limit the servos are taken to
// the pose they end at first (control/move.h). Once the bytes are out, the
// servo display shows the angle each channel was last sent, which the
// panel's knobs take as sent, so that a repeat timer left running does not
// send it again. Returns false, having sent nothing, for a step that breaks
// a limit.
bool playText(int step, int len) {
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
                ShowServoReached(ch.channel, CommandedAngle(ch.channel));
    });
    return true;
}

} // namespace

void SetPlaybackView(PlaybackView* shown) { view = shown; }

PlaybackView* CurrentPlaybackView() { return view; }

int LastStepBytes() { return lastStepBytes; }

int LastStepMoveMs() { return lastStepMoveMs; }

StepReadFault StepByStep() {
    lastStepBytes = 0;
    lastStepMoveMs = 0;
    if (!view)
        return {};
    ExecutedStep done;
    done.step = view->currentStep();
    const int i = done.step;
    StepReadFault fault;
    StepFilePath(i, fault.path);
    done.read = ReadStepText(i, DictBuffer);
    fault.status = done.read.status;
    fault.reason = done.read.reason;
    done.text = DictBuffer;
    view->showText(DictBuffer);
    int j;
    if (IsReturnText(DictBuffer)) {
        // An item outside the list is passed on: the list then changes nothing.
        j = ReturnItem(DictBuffer);
        done.outcome = ExecutedStep::JUMPED;
    } else {
        const int len = playedLength(DictBuffer);
        if (len >= 0) {
            if (!playText(i, len)) {
                // The mark stays on the refused step.
                done.outcome = ExecutedStep::REFUSED;
                done.next = i;
                view->stepExecuted(done);
                return fault;
            }
            done.outcome = ExecutedStep::SENT;
            done.bytes = lastStepBytes;
        }
        j = i + 1;
        if (j > STEP_COUNT - 1)
            j = 0;
    }
    done.next = j;
    view->markStep(j);
    view->stepExecuted(done);
    return fault;
}
