#include "readings.h"

#include "motion/guard.h"
#include "motion/plan.h"
#include "panel/controls.h"
#include "panel/state.h"
#include "rte/status.h"
#include "wire/reader.h"

#include <charconv>
#include <cstring>
#include <string>

namespace {

enum { SHOWN_CHARACTERS = 20 }; // of a text that is neither a pose nor a return

// A byte as the text box shows it (one character per byte), UTF-8; one that
// would not print, as a dot.
void appendShown(std::string& out, unsigned char b) {
    if (b >= 0x20 && b < 0x7F) {
        out += static_cast<char>(b);
    } else if (b >= 0xA0) {
        out += static_cast<char>(0xC0 | (b >> 6));
        out += static_cast<char>(0x80 | (b & 0x3F));
    } else {
        out += "·";
    }
}

// The moves a board makes on the text as it is played, with its carriage
// return.
std::vector<wire::Move> movesOf(const char* text, int length) {
    std::string bytes(text, static_cast<std::size_t>(length));
    bytes += '\r';
    return wire::ReadMoves(bytes.data(), bytes.size());
}

// What the list says of a step that the limits in force would refuse.
Text breachNote(const Breach& breach) {
    if (breach.kind == Breach::TRAVEL)
        return TR("playback", "（通道 %1 超出行程限制）").arg(breach.channel);
    return TR("playback", "（通道 %1 一步两转，超过速度限制）").arg(breach.channel);
}

} // namespace

Text StepReading(const char* text, const StepFileRead& read) {
    if (read.status == RTE_ERR_NOT_REGULAR_FILE)
        return TR("playback", "（不是普通文件）");
    if (read.status < 0)
        return TR("playback", "（无法读取：%1）").arg(read.reason);
    if (IsReturnText(text)) {
        // The two bytes after "R" count whatever they are; a shorter text
        // has zeros there.
        const int item = ReturnItem(text);
        if (item < 0 || item >= STEP_COUNT)
            return TR("playback", "→ 步骤 %1（无此步骤）").arg(item + 1);
        return TR("playback", "→ 步骤 %1").arg(item + 1);
    }
    // What is played: the text box's first line, which a carriage return
    // ends as well.
    const int length = static_cast<int>(std::strcspn(text, "\r"));
    if (length == 0)
        return TR("playback", "空");
    std::string out;
    const std::vector<wire::Move> moves = movesOf(text, length);
    if (!moves.empty()) {
        int pose[CHANNEL_COUNT];
        FinalAngles(moves, pose);
        for (int c = 0; c < CHANNEL_COUNT; ++c) {
            if (pose[c] == NO_TARGET)
                continue;
            if (!out.empty())
                out += ' ';
            out += std::to_string(c) + ":" + std::to_string(pose[c]);
        }
    } else {
        for (int k = 0; k < length && k < SHOWN_CHARACTERS; ++k)
            appendShown(out, static_cast<unsigned char>(text[k]));
        if (length > SHOWN_CHARACTERS)
            out += "…";
    }
    // Only when what is played reaches the cut: an earlier line end or zero
    // byte makes the rest of the line play no part. The player sends only
    // that much.
    Text reading = read.longer && length == MAX_STEP_TEXT
                       ? TR("playback", "%1（超过 90 字节）").arg(out)
                       : Text::verbatim(out);
    if (const Breach breach = FirstBreach(moves))
        return Text::joined({reading, breachNote(breach)});
    return reading;
}

std::string Decimal(double value, int decimals) {
    char text[32];
    const auto end =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    return std::string(text, end.ptr);
}
