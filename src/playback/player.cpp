#include "player.h"

#include "control/knobs.h"
#include "control/move.h"
#include "link/frame.h"
#include "motion/plan.h"
#include "motion/settings.h"
#include "panel/controls.h"
#include "panel/state.h"
#include "rte/fileio.h"
#include "rte/rs232.h"
#include "rte/ui.h"
#include "run.h"
#include "steps/generate.h"
#include "steps/stepfile.h"
#include "steps/store.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

// The 32-bit two's complement reading of an unsigned value, spelled out
// because the plain conversion is not defined for every value before C++20.
int asSigned(std::uint32_t bits) {
    return bits <= 0x7FFFFFFFu ? static_cast<int>(bits) : -static_cast<int>(~bits) - 1;
}

// Fills DictBuffer with the step file's first line, as the step list reads
// it too (a zero byte ends the text for showing, jumping, parsing and sending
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

// Refuses a step that would take a channel past its travel limits: nothing
// is sent, a run stops, and the operator is told which step, channel and
// angle. Returns whether the step was refused.
bool refusedByLimits(int step, const std::vector<AppliedFrame>& frames) {
    for (const AppliedFrame& f : frames) {
        if (!BeyondTravelLimits(f.channel, f.angle))
            continue;
        int running = 0;
        GetCtrlVal(panelHandle, PANEL_GOLED, &running);
        StopRun();
        char path[STEP_PATH_SIZE];
        StepFilePath(step, path);
        Text message =
            running ? TR("playback", "步骤 %1（%2）要把通道 %3 转到 %4 度，超出了这个通道的行程限制"
                                     "（%5 到 %6 度）。这一步没有发送。\n自动运行已停止。")
                    : TR("playback", "步骤 %1（%2）要把通道 %3 转到 %4 度，超出了这个通道的行程限制"
                                     "（%5 到 %6 度）。这一步没有发送。");
        message.arg(step + 1)
            .arg(path)
            .arg(f.channel)
            .arg(f.angle)
            .arg(Motion.lowest[f.channel])
            .arg(Motion.highest[f.channel]);
        MessagePopup(TR("playback", "行程限制"), message);
        return true;
    }
    return false;
}

int lastStepBytes = 0; // what the last step executed sends

// Moves the knobs that the text box's first line names, then sends that
// line and a carriage return; under the speed limit the servos are taken
// there first (control/move.h). The knobs record their angles as sent, so
// that a repeat timer left running does not send them again. Returns false,
// having sent nothing, for a step refused by the travel limits.
bool playText(int step) {
    int len = 0;
    GetTextBoxLineLength(panelHandle, PANEL_CODEBOX, 0, &len);
    // The box holds just what was read; the bound keeps the carriage return
    // inside DictBuffer whatever it reports.
    len = std::clamp(len, 0, static_cast<int>(MAX_STEP_TEXT));
    std::vector<AppliedFrame> frames = PlayedFrames(DictBuffer, len);
    if (refusedByLimits(step, frames))
        return false;
    DictBuffer[len] = '\r';
    int target[CHANNEL_COUNT] = {NO_TARGET, NO_TARGET, NO_TARGET, NO_TARGET, NO_TARGET, NO_TARGET};
    for (const AppliedFrame& f : frames)
        if (f.channel >= 0 && f.channel < CHANNEL_COUNT)
            target[f.channel] = f.angle;
    // The bytes as they are now: the buffer may change before a paced move
    // sends them.
    std::string bytes(DictBuffer, static_cast<std::size_t>(len) + 1);
    lastStepBytes = len + 1;
    MoveTo(target, [frames = std::move(frames), bytes = std::move(bytes)] {
        for (const AppliedFrame& f : frames)
            SetKnobToSentAngle(f.channel, f.angle);
        ComWrt(ComPort, bytes.data(), static_cast<int>(bytes.size()));
    });
    return true;
}

} // namespace

std::vector<AppliedFrame> ParseFrames(const char* text, int length) {
    std::vector<AppliedFrame> frames;
    std::uint32_t channel = 0;
    std::uint32_t angle = 0;
    bool frameOpen = false; // a '#' has opened a frame
    bool angleSeen = false; // a 'P' has been seen: digits count towards the angle
    int at = 0;
    const auto closeFrame = [&] {
        if (frameOpen && angleSeen) {
            frames.push_back({asSigned(channel), asSigned(angle), at});
            frameOpen = false;
            angleSeen = false;
        }
    };
    for (int k = 0; k < length; ++k) {
        const char c = text[k];
        at = k;
        if (c == '#') {
            closeFrame();
            frameOpen = true;
            channel = 0;
        } else if (c == 'P') {
            angleSeen = true;
            angle = 0;
        } else if (c >= '0' && c <= '9') {
            if (!frameOpen)
                continue;
            std::uint32_t& number = angleSeen ? angle : channel;
            number = number * 10u + static_cast<std::uint32_t>(c - '0');
        } else {
            closeFrame();
        }
    }
    return frames;
}

std::vector<AppliedFrame> ParseServoFrames(const char* text, int length) {
    const auto digit = [text](int k) { return text[k] >= '0' && text[k] <= '9'; };
    std::vector<AppliedFrame> frames;
    for (int k = 0; k + 4 < length; ++k) {
        if (text[k] != '#' || !digit(k + 1) || !digit(k + 2) || !digit(k + 3) || !digit(k + 4))
            continue;
        const int angle =
            (text[k + 2] - '0') * 100 + (text[k + 3] - '0') * 10 + (text[k + 4] - '0');
        frames.push_back({text[k + 1] - '0', angle, k + 4});
    }
    return frames;
}

std::vector<AppliedFrame> PlayedFrames(const char* text, int length) {
    std::vector<AppliedFrame> frames = ParseFrames(text, length);
    const std::vector<AppliedFrame> servo = ParseServoFrames(text, length);
    // A group takes effect at a byte that is no digit, a servo frame at a
    // digit: no two frames share an offset.
    frames.insert(frames.end(), servo.begin(), servo.end());
    std::sort(frames.begin(), frames.end(),
              [](const AppliedFrame& a, const AppliedFrame& b) { return a.at < b.at; });
    return frames;
}

int LastStepBytes() { return lastStepBytes; }

StepReadFault StepByStep() {
    lastStepBytes = 0;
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
