// The step player's frame parser on any bytes: no crash, no undefined
// behaviour, and its output agrees with a second, independent reading.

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const int length = static_cast<int>(size > 4096 ? 4096 : size);
    const auto frames = ParseFrames(reinterpret_cast<const char*>(data), length);
    FUZZ_CHECK(static_cast<int>(frames.size()) ==
               expectedCount(data, static_cast<std::size_t>(length)));
    return 0;
}
