#include "player.h"

#include "app/panel/controls.h"
#include "app/panel/state.h"
#include "link/frame.h"
#include "rte/fileio.h"
#include "rte/rs232.h"
#include "rte/ui.h"
#include "steps/generate.h"
#include "steps/stepfile.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// The 32-bit two's complement reading of an unsigned value, spelled out
// because the plain conversion is not defined for every value before C++20.
int asSigned(std::uint32_t bits) {
    return bits <= 0x7FFFFFFFu ? static_cast<int>(bits) : -static_cast<int>(~bits) - 1;
}

// A byte of the text as a signed character code (0x80 and above negative).
int signedByte(char c) {
    const int b = static_cast<unsigned char>(c);
    return b > 0x7F ? b - 0x100 : b;
}

// Fills DictBuffer with the step file's first line, as the step list reads
// it too (a zero byte ends the text for showing, jumping, parsing and sending
// alike; nothing of an earlier text is left past it). A file that is simply
// missing is an empty step, not a fault.
StepReadFault readStep(int step) {
    StepReadFault fault;
    StepFilePath(step, fault.path);
    const StepFileRead read = ReadStepText(step, DictBuffer);
    fault.status = read.status;
    fault.reason = read.reason;
    return fault;
}

// Moves the knobs that the text box's first line names, then sends that
// line and a carriage return.
void playText() {
    int len = 0;
    GetTextBoxLineLength(panelHandle, PANEL_CODEBOX, 0, &len);
    // The box holds just what was read; the bound keeps the carriage return
    // inside DictBuffer whatever it reports.
    len = std::clamp(len, 0, static_cast<int>(MAX_STEP_TEXT));
    DictBuffer[len] = '\r';
    for (const AppliedFrame& f : ParseFrames(DictBuffer, len))
        if (f.channel >= 0 && f.channel < CHANNEL_COUNT)
            SetCtrlVal(panelHandle, kChannels[f.channel].knob, f.angle);
    for (int k = 0; k <= len; ++k)
        ComWrtByte(ComPort, static_cast<unsigned char>(DictBuffer[k]));
}

} // namespace

std::vector<AppliedFrame> ParseFrames(const char* text, int length) {
    std::vector<AppliedFrame> frames;
    std::uint32_t channel = 0;
    std::uint32_t angle = 0;
    bool frameOpen = false; // a '#' has opened a frame
    bool angleSeen = false; // a 'P' has been seen: digits count towards the angle
    const auto closeFrame = [&] {
        if (frameOpen && angleSeen) {
            frames.push_back({asSigned(channel), asSigned(angle)});
            frameOpen = false;
            angleSeen = false;
        }
    };
    for (int k = 0; k < length; ++k) {
        const char c = text[k];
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

bool IsReturnText(const char* text) { return text[1] == 'R'; }

int ReturnItem(const char* text) {
    // The digits count steps from 1, the items from 0.
    return 10 * (signedByte(text[2]) - 0x30) + (signedByte(text[3]) - 0x30) - 1;
}

StepReadFault StepByStep() {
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
        if (lines > 0)
            playText();
        j = i + 1;
        if (j > STEP_COUNT - 1)
            j = 0;
    }
    SetCtrlIndex(panelHandle, PANEL_STEPLIST, j);
    CheckListItem(panelHandle, PANEL_STEPLIST, j, 1);
    return fault;
}
