// The reading of the wire on any bytes in any chunks: no crash, the same
// reading however the bytes are split, only servos that exist at angles a
// servo frame or group can carry; and the guards' verdict on those bytes,
// under limits the input chooses, agrees with the moves the reader makes.

#include "harness.h"
#include "motion/guard.h"
#include "motion/settings.h"
#include "wire/reader.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

// Events with adjacent unknown runs merged, which chunking may split.
std::vector<wire::Event> merged(const std::vector<wire::Event>& events) {
    std::vector<wire::Event> out;
    for (const wire::Event& e : events) {
        if (e.kind == wire::Event::Unknown && !out.empty() &&
            out.back().kind == wire::Event::Unknown)
            out.back().count += e.count;
        else
            out.push_back(e);
    }
    return out;
}

bool same(const wire::Event& a, const wire::Event& b) {
    return a.kind == b.kind && a.channel == b.channel && a.angle == b.angle && a.count == b.count;
}

// The settings the input's second and third bytes choose: the speed limit
// on or off, and one channel with limits around the middle of the scale.
MotionSettings settingsFrom(std::uint8_t a, std::uint8_t b) {
    MotionSettings s;
    s.speed = (a & 1) ? 60 : 0;
    const int channel = (a >> 1) % 7; // 6: no channel has limits
    if (channel < wire::CHANNEL_COUNT) {
        s.lowest[channel] = b % 91;
        s.highest[channel] = 90 + (b / 91) * 30 + (a >> 4);
    }
    return s;
}

// Only a channel with limits narrower than the scale is judged, so that at
// the defaults every byte goes out as it always has.
bool beyond(const MotionSettings& s, const wire::Move& m) {
    const bool limited = s.lowest[m.channel] > 0 || s.highest[m.channel] < 180;
    return limited && (m.angle < s.lowest[m.channel] || m.angle > s.highest[m.channel]);
}

int servo(int angle) { return std::min(angle, 180); }

// Checks the verdict on the moves against the moves themselves.
void checkVerdict(const std::vector<wire::Move>& moves) {
    const MotionSettings& s = Motion;
    const Breach breach = FirstBreach(moves);
    const auto travel =
        std::find_if(moves.begin(), moves.end(), [&](const wire::Move& m) { return beyond(s, m); });
    if (travel != moves.end()) {
        FUZZ_CHECK(breach.kind == Breach::TRAVEL);
        FUZZ_CHECK(breach.channel == travel->channel && breach.angle == travel->angle);
        return;
    }
    // No move beyond a limit: what is left is whether a channel would jump.
    for (std::size_t k = 0; k < moves.size() && s.speed > 0; ++k) {
        for (std::size_t e = k; e-- > 0;) {
            if (moves[e].channel != moves[k].channel)
                continue;
            if (servo(moves[e].angle) != servo(moves[k].angle)) {
                FUZZ_CHECK(breach.kind == Breach::SPEED);
                FUZZ_CHECK(breach.channel == moves[k].channel && breach.angle == moves[k].angle &&
                           breach.before == moves[e].angle);
                return;
            }
            break;
        }
    }
    FUZZ_CHECK(breach.kind == Breach::NONE);
    // What a played step's glide aims for: each channel's last move.
    int final[CHANNEL_COUNT];
    FinalAngles(moves, final);
    for (int c = 0; c < wire::CHANNEL_COUNT; ++c) {
        int last = NO_TARGET;
        for (const wire::Move& m : moves)
            if (m.channel == c)
                last = m.angle;
        FUZZ_CHECK(final[c] == last);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3)
        return 0;
    // The first byte seeds the chunk sizes, the next two the settings, the
    // rest is the line's bytes.
    unsigned seed = data[0];
    Motion = settingsFrom(data[1], data[2]);
    const char* bytes = reinterpret_cast<const char*>(data + 3);
    const std::size_t length = size - 3;

    wire::Reader whole;
    std::vector<wire::Event> wholeEvents;
    whole.feed(bytes, length, wholeEvents);

    wire::Reader pieces;
    std::vector<wire::Event> pieceEvents;
    std::vector<wire::Move> pieceMoves;
    for (std::size_t at = 0; at < length;) {
        seed = seed * 1103515245u + 12345u;
        const std::size_t n = std::min<std::size_t>(length - at, 1 + (seed >> 16) % 7);
        // The moves of a chunk, judged by a copy of the reader as it stands
        // (as the panel judges bytes before it sends them), are those the
        // reader itself then makes.
        wire::Reader ahead = pieces;
        const std::vector<wire::Move> judged = wire::ReadMoves(bytes + at, n, ahead);
        std::vector<wire::Event> chunk;
        pieces.feed(bytes + at, n, chunk);
        std::size_t k = 0;
        for (const wire::Event& e : chunk) {
            if (!e.isMove())
                continue;
            FUZZ_CHECK(k < judged.size() && judged[k].channel == e.channel &&
                       judged[k].angle == e.angle);
            ++k;
        }
        FUZZ_CHECK(k == judged.size());
        pieceMoves.insert(pieceMoves.end(), judged.begin(), judged.end());
        pieceEvents.insert(pieceEvents.end(), chunk.begin(), chunk.end());
        at += n;
    }

    const auto a = merged(wholeEvents);
    const auto b = merged(pieceEvents);
    FUZZ_CHECK(a.size() == b.size());
    for (std::size_t i = 0; i < a.size(); ++i)
        FUZZ_CHECK(same(a[i], b[i]));
    FUZZ_CHECK(whole.frames() == pieces.frames() && whole.groups() == pieces.groups() &&
               whole.texts() == pieces.texts() && whole.unknownBytes() == pieces.unknownBytes());

    long moves = 0, ends = 0, unknown = 0;
    for (const wire::Event& e : a) {
        switch (e.kind) {
        case wire::Event::Frame: FUZZ_CHECK(e.angle >= 0 && e.angle <= 999); [[fallthrough]];
        case wire::Event::Group:
            FUZZ_CHECK(e.channel >= 0 && e.channel < wire::CHANNEL_COUNT);
            FUZZ_CHECK(e.angle >= 0 && e.angle <= 999999999);
            ++moves;
            break;
        case wire::Event::TextEnd: ++ends; break;
        case wire::Event::Unknown:
            FUZZ_CHECK(e.count > 0);
            unknown += e.count;
            break;
        }
    }
    FUZZ_CHECK(moves == whole.frames() + whole.groups());
    FUZZ_CHECK(ends == whole.texts() && unknown == whole.unknownBytes());
    // Every byte is read as part of something, skipped, or still pending.
    FUZZ_CHECK(unknown + ends <= static_cast<long>(length));

    FUZZ_CHECK(static_cast<long>(pieceMoves.size()) == moves);
    checkVerdict(wire::ReadMoves(bytes, length));
    Motion = MotionSettings{};
    return 0;
}
