#pragma once

// The program the step benchmarks play: twenty motion steps that move all
// six knobs, each to other angles than the step before.

#include <string>
#include <vector>

namespace bench {

inline std::vector<std::string> benchSteps() {
    std::vector<std::string> steps;
    for (int i = 0; i < 20; ++i) {
        std::string text;
        for (int c = 0; c < 6; ++c)
            text += "#" + std::to_string(c) + "P" + std::to_string((i * 37 + c * 23) % 181);
        steps.push_back(text);
    }
    return steps;
}

} // namespace bench
