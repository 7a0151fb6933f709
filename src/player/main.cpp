// kestrap-play: plays a program recorded at the panel without a display,
// or checks it before it moves an arm.

#include "console.h"
#include "motion/settings.h"
#include "motion/settingsfile.h"
#include "options.h"
#include "playback/check.h"
#include "rte/engine.h"
#include "rte/fileio.h"
#include "rte/settings.h"
#include "rte/text.h"
#include "session.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

const char kOwnLanguage[] = "zh_CN"; // what the program's texts are written in

// The language the panel would speak: KESTRAP_LANGUAGE when set, else the
// one kept for the user at the panel, else the program's own.
void chooseLanguage() {
    SetSourceLanguage(kOwnLanguage);
    std::string wanted;
    if (const char* env = std::getenv("KESTRAP_LANGUAGE"); env && *env)
        wanted = env;
    else
        GetUserSetting("panel/language", &wanted);
    if (wanted.empty() || SetLanguage(wanted.c_str()) == 0)
        return;
    SetLanguage(kOwnLanguage);
    SayError(TR("player", "找不到语言 %1 的翻译文件，仍用中文。").arg(wanted));
}

// A folder's path as the messages show it.
std::string shown(const std::string& folder) {
    char text[8192] = "";
    return FilePathToUtf8(folder.c_str(), text, sizeof text) == 0 ? text : folder;
}

// Enters the program folder; false, having said why, when it cannot hold a
// program to play.
bool enterProgram(const std::string& folder) {
    Text why;
    if (SetDir(folder.c_str()) < 0) {
        why = Text::verbatim(GetFileErrorText());
    } else {
        const int kind = GetFileKind("CODE");
        if (kind == FILE_KIND_FOLDER)
            return true;
        why = kind == FILE_KIND_NONE ? TR("player", "其中没有 CODE 文件夹，没有可以播放的步骤")
                                     : TR("program", "其中的 CODE 不是文件夹");
    }
    SayError(TR("program", "无法打开程序文件夹 %1：%2").arg(shown(folder)).arg(why));
    return false;
}

// Lists what an operator would want to know before the arm moves, one line
// each: the settings that cannot be used, then the program's problems.
int check(const PlayerOptions& options, const MotionSettingsRead& settings) {
    std::vector<Text> lines;
    if (settings.unreadable)
        lines.push_back(MotionSettingsMessage(settings));
    for (const SettingsProblem& problem : settings.problems)
        lines.push_back(DescribeSettingsProblems(MotionSettingsPath(), {problem}));
    for (const Text& problem : CheckProgram(options.from, options.period, options.baud))
        lines.push_back(problem);
    for (const Text& line : lines) {
        std::string text = line.shown();
        for (char& c : text)
            if (c == '\n')
                c = ' ';
        SayLine(Text::verbatim(text));
    }
    return lines.empty() ? EXIT_DONE : EXIT_PROBLEMS;
}

} // namespace

int main(int argc, char* argv[]) {
    // Its files (the translations) are the panel's, and so is the user's
    // settings file, where the panel keeps its language.
    SetProgramName("kestrap", "Kestrap");
    InitEngine(argv);
    chooseLanguage();
    PlayerOptions options;
    Text error;
    switch (ParsePlayerOptions(argc, argv, &options, &error)) {
    case ParseResult::HELP: SayLine(PlayerUsage()); return EXIT_DONE;
    case ParseResult::ERROR:
        SayError(TR("player", "%1（kestrap-play --help 说明用法）").arg(error));
        return EXIT_USAGE;
    case ParseResult::RUN: break;
    }
    if (!enterProgram(options.folder))
        return EXIT_NO_PROGRAM;
    const MotionSettingsRead settings = ReadMotionSettingsFile();
    Motion = settings.settings;
    if (options.check)
        return check(options, settings);
    if (const Text message = MotionSettingsMessage(settings); !message.empty())
        SayError(TR("player", "%1：%2").arg(TR("settings", "运动设置")).arg(message));
    return PlayProgram(options);
}
