/*
 * Reads the motion settings file from the working folder and words the outcome for the operator.
 * ReadMotionSettingsFile passes the text on to ParseMotionSettings and returns settings, problems
 * and any read failure together; MotionSettingsMessage then turns that result into one message.
 * The settings in force are not touched here, so applying the result is up to the caller.
 */
#include "settingsfile.h"

#include "rte/fileio.h"

#include <filesystem>
#include <string>

const char kMotionSettingsFile[] = "kestrap.ini";

namespace {

std::string shownPath;

// Why the file could not be read, in the operator's words, or nothing when
// it was read (or is simply not there, which means the defaults).
Text readFailure(int status) {
    switch (status) {
    case RTE_ERR_NOT_REGULAR_FILE: return TR("settings", "它不是普通文件（是文件夹、管道或设备）");
    case RTE_ERR_TOO_LARGE: return TR("settings", "文件太大（最多 64 KB）");
    case RTE_ERR_FILE_IO: return Text::verbatim(GetFileErrorText());
    default: return Text();
    }
}

} // namespace

const char* MotionSettingsPath() {
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::absolute(kMotionSettingsFile, ec);
    // The static string keeps the returned pointer valid until the next call, which overwrites it;
    // without an absolute path the bare file name serves.
    shownPath = ec ? std::string(kMotionSettingsFile) : p.string();
    return shownPath.c_str();
}

bool ReadMotionSettingsText(std::string* text, Text* why) {
    const int status = ReadSmallFile(kMotionSettingsFile, MOTION_FILE_MAX_BYTES, text);
    if (status >= 0 || status == RTE_ERR_NO_SUCH_FILE)
        return true;
    *why = readFailure(status);
    return false;
}

MotionSettingsRead ReadMotionSettingsFile() {
    MotionSettingsRead read;
    std::string text;
    if (!ReadMotionSettingsText(&text, &read.why)) {
        // The early return leaves read.settings at its defaults and problems empty.
        read.unreadable = true;
        return read;
    }
    read.settings = ParseMotionSettings(text, &read.problems);
    return read;
}

Text MotionSettingsMessage(const MotionSettingsRead& read) {
    if (read.unreadable)
        return TR("settings", "无法读取设置文件 %1：%2\n"
                              "速度限制和行程限制都使用默认值（不限）。")
            .arg(MotionSettingsPath())
            .arg(read.why);
    if (!read.problems.empty())
        return DescribeSettingsProblems(MotionSettingsPath(), read.problems);
    return Text();
}
