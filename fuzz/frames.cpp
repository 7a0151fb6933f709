// The step player's frame parsers on any bytes: no crash, no undefined
// behaviour, and their output agrees with a second, independent reading.

#include "harness.h"
#include "playback/player.h"

#include <cstddef>
#include <cstdint>

namespace {

// The frames that take effect, counted by following the character classes
// one by one; numbers are not needed for the count.
int expectedCount(const std::uint8_t* data, std::size_t size) {
    int count = 0;
    bool open = false, angle = false;
    for (std::size_t k = 0; k < size; ++k) {
        const std::uint8_t c = data[k];
        const bool closes = c == '#' || !(c == 'P' || (c >= '0' && c <= '9'));
        if (closes && open && angle) {
            ++count;
            open = angle = false;
        }
        if (c == '#')
            open = true;
        else if (c == 'P')
            angle = true;
    }
    return count;
}

// The servo frames: a '#' and four digits after it.
int expectedServoFrames(const std::uint8_t* data, std::size_t size) {
    int count = 0;
    for (std::size_t k = 0; k + 4 < size; ++k) {
        bool frame = data[k] == '#';
        for (std::size_t d = 1; d <= 4 && frame; ++d)
            frame = data[k + d] >= '0' && data[k + d] <= '9';
        count += frame;
    }
    return count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const int length = static_cast<int>(size > 4096 ? 4096 : size);
    const auto frames = ParseFrames(reinterpret_cast<const char*>(data), length);
    FUZZ_CHECK(static_cast<int>(frames.size()) ==
               expectedCount(data, static_cast<std::size_t>(length)));
    const auto played = PlayedFrames(reinterpret_cast<const char*>(data), length);
    FUZZ_CHECK(static_cast<int>(played.size()) ==
               static_cast<int>(frames.size()) +
                   expectedServoFrames(data, static_cast<std::size_t>(length)));
    for (std::size_t k = 0; k < played.size(); ++k) {
        FUZZ_CHECK(played[k].at >= 0 && played[k].at < length);
        FUZZ_CHECK(k == 0 || played[k - 1].at < played[k].at);
    }
    return 0;
}
