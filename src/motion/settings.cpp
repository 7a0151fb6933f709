#include "settings.h"

#include <cstddef>
#include <string_view>

MotionSettings Motion;

bool HasTravelLimits(int channel) {
    if (channel < 0 || channel >= CHANNEL_COUNT)
        return false;
    return Motion.lowest[channel] != ANGLE_MIN || Motion.highest[channel] != ANGLE_MAX;
}

bool BeyondTravelLimits(int channel, int angle) {
    return HasTravelLimits(channel) &&
           (angle < Motion.lowest[channel] || angle > Motion.highest[channel]);
}

namespace {

std::string_view trim(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return s;
}

// A whole number, with an optional sign and nothing else. A number too
// long to hold reads as a very large one of its sign.
bool number(std::string_view s, long* n) {
    s = trim(s);
    bool negative = false;
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    if (s.empty())
        return false;
    long v = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            return false;
        if (v < 1000000000L)
            v = v * 10 + (c - '0');
    }
    *n = negative ? -v : v;
    return true;
}

// The channel a key "channelN" names (N one digit, 0 to 5), or -1.
int channelOfKey(std::string_view key) {
    const std::string_view prefix = "channel";
    if (key.size() != prefix.size() + 1 || key.substr(0, prefix.size()) != prefix)
        return -1;
    const char d = key.back();
    return d >= '0' && d < '0' + CHANNEL_COUNT ? d - '0' : -1;
}

bool isChannelKey(std::string_view key) { return key.size() > 7 && key.substr(0, 7) == "channel"; }

// Splits the text into lines, the line feed dropped (a CR before it is
// trimmed with the other blanks where it matters).
std::vector<std::string_view> lines(const std::string& text) {
    std::vector<std::string_view> out;
    std::string_view rest(text);
    // A byte order mark, as some editors write one.
    if (rest.substr(0, 3) == "\xEF\xBB\xBF")
        rest.remove_prefix(3);
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        out.push_back(rest.substr(0, end));
        if (end == std::string_view::npos)
            break;
        rest.remove_prefix(end + 1);
    }
    return out;
}

// The name of a section line "[name]", or nothing for another line.
bool sectionName(std::string_view line, std::string* name) {
    line = trim(line);
    if (line.size() < 2 || line.front() != '[' || line.back() != ']')
        return false;
    *name = std::string(trim(line.substr(1, line.size() - 2)));
    return true;
}

bool isComment(std::string_view line) {
    line = trim(line);
    return line.empty() || line.front() == ';' || line.front() == '#';
}

bool ours(const std::string& section) { return section == "motion" || section == "limits"; }

} // namespace

MotionSettings ParseMotionSettings(const std::string& text,
                                   std::vector<SettingsProblem>* problems) {
    MotionSettings s;
    std::string section;
    const auto refuse = [&](std::string key, std::string_view value, Text why) {
        if (problems)
            problems->push_back({section, std::move(key), std::string(value), std::move(why)});
    };
    for (std::string_view line : lines(text)) {
        if (sectionName(line, &section) || isComment(line) || !ours(section))
            continue;
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) {
            refuse("", trim(line), TR("motion", "不是“名称=值”的形式"));
            continue;
        }
        const std::string key(trim(line.substr(0, eq)));
        const std::string_view value = trim(line.substr(eq + 1));
        if (section == "motion") {
            if (key != "speed") {
                refuse(key, value, TR("motion", "没有这个设置（[motion] 中只有 speed）"));
                continue;
            }
            long speed = 0;
            s.speed = 0;
            if (!number(value, &speed))
                refuse(key, value,
                       TR("motion", "不是整数（应为 0 到 1000 的度/秒，0 表示不限速）"));
            else if (speed < 0 || speed > SPEED_MAX)
                refuse(key, value,
                       TR("motion", "超出范围（应为 0 到 1000 的度/秒，0 表示不限速）"));
            else
                s.speed = static_cast<int>(speed);
            continue;
        }
        const int channel = channelOfKey(key);
        if (channel < 0) {
            refuse(key, value,
                   isChannelKey(key)
                       ? TR("motion", "没有这个通道（通道为 channel0 到 channel5）")
                       : TR("motion", "没有这个设置（[limits] 中只有 channel0 到 channel5）"));
            continue;
        }
        s.lowest[channel] = ANGLE_MIN;
        s.highest[channel] = ANGLE_MAX;
        const std::size_t comma = value.find(',');
        long low = 0, high = 0;
        if (comma == std::string_view::npos || !number(value.substr(0, comma), &low) ||
            !number(value.substr(comma + 1), &high)) {
            refuse(key, value, TR("motion", "不是“最低角度,最高角度”两个整数（例如 20,160）"));
            continue;
        }
        if (low < ANGLE_MIN || low > ANGLE_MAX || high < ANGLE_MIN || high > ANGLE_MAX) {
            refuse(key, value, TR("motion", "角度应在 0 到 180 之间"));
            continue;
        }
        if (low > high) {
            refuse(key, value, TR("motion", "最低角度大于最高角度"));
            continue;
        }
        s.lowest[channel] = static_cast<int>(low);
        s.highest[channel] = static_cast<int>(high);
    }
    return s;
}

std::string WriteMotionSettings(const std::string& oldText, const MotionSettings& s) {
    std::string motion = "speed=" + std::to_string(s.speed) + "\n";
    std::string limits;
    for (int c = 0; c < CHANNEL_COUNT; ++c)
        if (s.lowest[c] != ANGLE_MIN || s.highest[c] != ANGLE_MAX)
            limits += "channel" + std::to_string(c) + "=" + std::to_string(s.lowest[c]) + "," +
                      std::to_string(s.highest[c]) + "\n";
    bool wroteMotion = false, wroteLimits = false;
    // A byte order mark stays, so that every line keeps its meaning.
    std::string out = oldText.compare(0, 3, "\xEF\xBB\xBF") == 0 ? "\xEF\xBB\xBF" : "";
    std::string section;
    for (std::string_view line : lines(oldText)) {
        std::string name;
        if (sectionName(line, &name)) {
            section = name;
            out.append(line.data(), line.size()).append("\n");
            // Our keys go right under the section's first heading; a
            // repeated heading gets none.
            if (section == "motion" && !wroteMotion) {
                out += motion;
                wroteMotion = true;
            } else if (section == "limits" && !wroteLimits) {
                out += limits;
                wroteLimits = true;
            }
            continue;
        }
        if (ours(section) && !isComment(line))
            continue; // one of our keys, or a line we could not use: written afresh
        out.append(line.data(), line.size()).append("\n");
    }
    if (!wroteMotion)
        out += "[motion]\n" + motion;
    if (!wroteLimits && !limits.empty())
        out += "[limits]\n" + limits;
    return out;
}

namespace {

// How much of a file's problems one message lists: the first few, each
// value cut short, and how many more there are, so that a file of
// thousands of bad lines still gives a message that fits on the screen.
constexpr std::size_t kListedProblems = 10;
constexpr std::size_t kShownValueBytes = 60;

// At most kShownValueBytes of the text, cut where a character starts.
std::string cutShort(const std::string& text) {
    if (text.size() <= kShownValueBytes)
        return text;
    std::size_t cut = kShownValueBytes;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return text.substr(0, cut) + "…";
}

} // namespace

Text DescribeSettingsProblems(const std::string& fileName,
                              const std::vector<SettingsProblem>& problems) {
    std::vector<Text> lines;
    for (std::size_t i = 0; i < problems.size() && i < kListedProblems; ++i) {
        const SettingsProblem& p = problems[i];
        lines.push_back(TR("motion", "\n[%1] %2：%3")
                            .arg(cutShort(p.section))
                            .arg(cutShort(p.key.empty() ? p.value : p.key + "=" + p.value))
                            .arg(p.why));
    }
    if (problems.size() > kListedProblems)
        lines.push_back(TR("motion", "\n……还有 %1 处不能使用的设置没有列出，它们也都改用默认值。")
                            .arg(static_cast<long long>(problems.size() - kListedProblems)));
    return TR("motion", "设置文件 %1 中有不能使用的设置，这些设置已改用默认值：%2")
        .arg(fileName)
        .arg(Text::joined(lines));
}
