// The motion settings file's reading and writing on any bytes: no crash, no
// undefined behaviour; every setting read lies in its range; and whatever
// the old text held, the text written reads back as exactly the settings
// written, with nothing refused.

#include "motion/settings.h"
#include "harness.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

bool sane(const MotionSettings& s) {
    if (s.speed < 0 || s.speed > SPEED_MAX)
        return false;
    for (int c = 0; c < CHANNEL_COUNT; ++c)
        if (s.lowest[c] < ANGLE_MIN || s.highest[c] > ANGLE_MAX || s.lowest[c] > s.highest[c])
            return false;
    return true;
}

bool same(const MotionSettings& a, const MotionSettings& b) {
    if (a.speed != b.speed)
        return false;
    for (int c = 0; c < CHANNEL_COUNT; ++c)
        if (a.lowest[c] != b.lowest[c] || a.highest[c] != b.highest[c])
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size > 65536 ? 65536 : size);
    std::vector<SettingsProblem> problems;
    const MotionSettings read = ParseMotionSettings(text, &problems);
    FUZZ_CHECK(sane(read));
    for (const SettingsProblem& p : problems)
        FUZZ_CHECK(!p.why.empty() && (p.section == "motion" || p.section == "limits"));

    // Settings to write, taken from the first bytes.
    MotionSettings wanted;
    if (size > 0)
        wanted.speed = data[0] * 4 % (SPEED_MAX + 1);
    for (int c = 0; c < CHANNEL_COUNT && size > std::size_t(2 + 2 * c); ++c) {
        const int a = data[1 + 2 * c] % (ANGLE_MAX + 1), b = data[2 + 2 * c] % (ANGLE_MAX + 1);
        wanted.lowest[c] = a < b ? a : b;
        wanted.highest[c] = a < b ? b : a;
    }
    const std::string written = WriteMotionSettings(text, wanted);
    std::vector<SettingsProblem> again;
    FUZZ_CHECK(same(ParseMotionSettings(written, &again), wanted));
    FUZZ_CHECK(again.empty());
    return 0;
}
