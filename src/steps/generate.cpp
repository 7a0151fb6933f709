#include "generate.h"

#include "link/frame.h"
#include "motion/guard.h"
#include "motion/settings.h"
#include "panel/controls.h"
#include "panel/state.h"
#include "rte/ui.h"
#include "wire/reader.h"

#include <cstring>
#include <string>

int CreatCBK(int, int, int event, void*, int, int) {
    if (event != EVENT_COMMIT)
        return 0;
    char text[MOTION_TEXT_LENGTH];
    for (const Channel& ch : kChannels) {
        int angle = 0;
        GetCtrlVal(panelHandle, ch.knob, &angle);
        // The same five characters as the servo frame for this channel; any
        // int gives characters, each kept to its low 8 bits.
        char* group = text + 5 * ch.channel;
        group[0] = '#';
        group[1] = static_cast<char>(ch.wireDigit);
        group[2] = static_cast<char>(HundredsDigit(angle) & 0xFF);
        group[3] = static_cast<char>(TensDigit(angle) & 0xFF);
        group[4] = static_cast<char>(UnitsDigit(angle) & 0xFF);
    }
    // A knob can stand beyond its channel's limits only when they were
    // narrowed after it was turned there: such a pose is not written. The
    // text is judged as a board reads it.
    const Breach breach = FirstBreach(wire::ReadMoves(text, sizeof text));
    if (breach.kind == Breach::TRAVEL) {
        MessagePopup(TR("steps", "生成指令"),
                     TR("steps", "通道 %1 的角度 %2 超出了它的行程限制（%3 到 %4），"
                                 "没有生成指令。请先转动这个旋钮。")
                         .arg(breach.channel)
                         .arg(breach.angle)
                         .arg(Motion.lowest[breach.channel])
                         .arg(Motion.highest[breach.channel]));
        return 0;
    }
    std::memcpy(DictBuffer, text, sizeof text);
    DictBuffer[MOTION_TEXT_LENGTH] = '\0'; // nothing of a longer earlier text remains
    ResetTextBox(panelHandle, PANEL_CODEBOX, DictBuffer);
    return 0;
}

void ClearInstruction() {
    std::memset(DictBuffer, 0, sizeof DictBuffer);
    ResetTextBox(panelHandle, PANEL_CODEBOX, DictBuffer);
}
