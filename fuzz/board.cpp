// The simulated board's reader on any bytes in any chunks: no crash, the
// same reading however the bytes are split, and only servos that exist at
// angles a servo frame or group can carry.

#include "board/protocol.h"
#include "harness.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

// Events with adjacent unknown runs merged, which chunking may split.
std::vector<board::Event> merged(const std::vector<board::Event>& events) {
    std::vector<board::Event> out;
    for (const board::Event& e : events) {
        if (e.kind == board::Event::Unknown && !out.empty() &&
            out.back().kind == board::Event::Unknown)
            out.back().count += e.count;
        else
            out.push_back(e);
    }
    return out;
}

bool same(const board::Event& a, const board::Event& b) {
    return a.kind == b.kind && a.channel == b.channel && a.angle == b.angle && a.count == b.count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    // The first byte seeds the chunk sizes, the rest is the line's bytes.
    unsigned seed = data[0];
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    const std::size_t length = size - 1;

    board::Reader whole;
    std::vector<board::Event> wholeEvents;
    whole.feed(bytes, length, wholeEvents);

    board::Reader pieces;
    std::vector<board::Event> pieceEvents;
    for (std::size_t at = 0; at < length;) {
        seed = seed * 1103515245u + 12345u;
        const std::size_t n = std::min<std::size_t>(length - at, 1 + (seed >> 16) % 7);
        std::vector<board::Event> chunk;
        pieces.feed(bytes + at, n, chunk);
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
    for (const board::Event& e : a) {
        switch (e.kind) {
        case board::Event::Frame: FUZZ_CHECK(e.angle >= 0 && e.angle <= 999); [[fallthrough]];
        case board::Event::Group:
            FUZZ_CHECK(e.channel >= 0 && e.channel < board::CHANNEL_COUNT);
            FUZZ_CHECK(e.angle >= 0 && e.angle <= 999999999);
            ++moves;
            break;
        case board::Event::TextEnd: ++ends; break;
        case board::Event::Unknown:
            FUZZ_CHECK(e.count > 0);
            unknown += e.count;
            break;
        }
    }
    FUZZ_CHECK(moves == whole.frames() + whole.groups());
    FUZZ_CHECK(ends == whole.texts() && unknown == whole.unknownBytes());
    // Every byte is read as part of something, skipped, or still pending.
    FUZZ_CHECK(unknown + ends <= static_cast<long>(length));
    return 0;
}
