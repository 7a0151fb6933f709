#pragma once

// The programs the step benchmarks play: twenty steps that move all six
// knobs, each to other angles than the step before.

#include <string>
#include <vector>

namespace bench {

// Written as groups of "#", the channel, "P" and the angle.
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

// Twenty poses as 生成指令 writes them (thirty bytes: six frames of "#", the
// channel and three angle digits), each to other angles than the one before.
inline std::vector<std::string> benchPoses() {
    std::vector<std::string> poses;
    for (int i = 0; i < 20; ++i) {
        std::string text;
        for (int c = 0; c < 6; ++c) {
            const int angle = (i * 37 + c * 23) % 181;
            text += "#" + std::to_string(c) + char('0' + angle / 100) +
                    char('0' + angle / 10 % 10) + char('0' + angle % 10);
        }
        poses.push_back(text);
    }
    return poses;
}

} // namespace bench
