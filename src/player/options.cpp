/*
 * Reads the command line from left to right into the caller's PlayerOptions and stops at the first
 * argument it cannot use, leaving the reason in *error. Each argument is tried as a help request,
 * a flag, the folder and then an option with a value, so the order of the branches matters. Number
 * values pass a strict reader before their range is checked. Rules that span several options wait
 * until the loop has ended. Fields set before an error keep their new values, so the options are
 * meant for use only after RUN.
 */
#include "options.h"

#include <cmath>
#include <cstdlib>

namespace {

// The rates the panel offers.
const long kBaudRates[] = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};

// The period as the panel's field takes it: 0.05 to 60 seconds in hundredths.
constexpr double kShortestPeriod = 0.05;
constexpr double kLongestPeriod = 60.0;

// A number written as a whole decimal number and nothing else.
bool wholeNumber(const std::string& text, long* value) {
    // At most nine digits keeps the value within 999999999, which fits even a 32-bit long. An
    // empty text has to be refused here, since the digit loop would let it through as 0.
    if (text.empty() || text.size() > 9)
        return false;
    // Refuses the signs and leading spaces that strtol would accept; leading zeros pass, so "007"
    // reads as 7.
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    *value = std::strtol(text.c_str(), nullptr, 10);
    return true;
}

// A plain decimal number ("0.5", "2", ".25"): digits and one point, nothing
// else, read the same whatever the system's language.
bool decimalNumber(const std::string& text, double* value) {
    if (text.empty() || text.size() > 16)
        return false;
    double whole = 0, fraction = 0, scale = 1;
    bool point = false, digits = false;
    // For "0.25", whole stays 0, scale drops to 0.1 and adds 0.2, then to 0.01 and adds 0.05. A
    // second point, as in "1.2.3", falls through to the refusal.
    for (char c : text) {
        if (c == '.' && !point) {
            point = true;
        } else if (c >= '0' && c <= '9') {
            digits = true;
            if (point)
                fraction += (c - '0') * (scale /= 10);
            else
                whole = whole * 10 + (c - '0');
        } else {
            return false;
        }
    }
    // A lone "." has no digit and is refused, while "2." and ".25" pass.
    if (!digits)
        return false;
    *value = whole + fraction;
    return true;
}

Text badValue(const std::string& option, const std::string& value, const Text& why) {
    return TR("player", "选项 %1 的值 %2 不能使用：%3").arg(option).arg(value).arg(why);
}

} // namespace

ParseResult ParsePlayerOptions(int argc, char** argv, PlayerOptions* o, Text* error) {
    bool folderGiven = false;
    bool stepsGiven = false, forGiven = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i] ? argv[i] : "";
        // Help wins over whatever follows it, but a mistake in an earlier argument is reported
        // first.
        if (arg == "--help" || arg == "-h")
            return ParseResult::HELP;
        if (arg == "--simulate" || arg == "--check" || arg == "--quiet") {
            (arg == "--simulate" ? o->simulate : arg == "--check" ? o->check : o->quiet) = true;
            continue;
        }
        if (arg.size() < 2 || arg.compare(0, 2, "--") != 0 || arg == "--") {
            // "--" ends the options: what follows is the folder.
            if (arg == "--") {
                // A "--" at the very end leaves the folder as it was. Otherwise the next argument
                // skips the dash check, so a folder named "-old" can be given.
                if (++i >= argc)
                    break;
                arg = argv[i] ? argv[i] : "";
            } else if (!arg.empty() && arg[0] == '-') {
                *error = TR("player", "不认识的选项 %1").arg(arg);
                return ParseResult::ERROR;
            }
            if (folderGiven) {
                *error =
                    TR("player", "只能给一个程序文件夹（%1 之后又有 %2）").arg(o->folder).arg(arg);
                return ParseResult::ERROR;
            }
            o->folder = arg;
            // A flag is needed because the folder has a default, so its text cannot tell whether
            // one was given.
            folderGiven = true;
            continue;
        }
        std::string name = arg, value;
        bool hasValue = false;
        // Splits at the first "=", so a value may itself contain one. An empty value, as in
        // "--port=", counts as given and is left to the option's own check.
        if (const std::size_t eq = arg.find('='); eq != std::string::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
            hasValue = true;
        }
        static const char* const kValued[] = {"--port", "--baud",  "--period",
                                              "--from", "--steps", "--for"};
        bool known = false;
        for (const char* k : kValued)
            known = known || name == k;
        // Tested before a value is fetched, so that an unknown option is named as such. It also
        // means the last branch below can only be --for.
        if (!known) {
            *error = TR("player", "不认识的选项 %1").arg(name);
            return ParseResult::ERROR;
        }
        if (!hasValue) {
            if (i + 1 >= argc) {
                *error = TR("player", "选项 %1 后面缺少它的值").arg(name);
                return ParseResult::ERROR;
            }
            value = argv[++i] ? argv[i] : "";
        }
        long n = 0;
        double d = 0;
        if (name == "--port") {
            if (value.empty()) {
                *error = badValue(name, value, TR("player", "没有给出设备"));
                return ParseResult::ERROR;
            }
            o->port = value;
        } else if (name == "--baud") {
            bool offered = false;
            if (wholeNumber(value, &n))
                for (long rate : kBaudRates)
                    offered = offered || rate == n;
            if (!offered) {
                *error = badValue(name, value,
                                  TR("player", "波特率应为 1200、2400、4800、9600、19200、38400、"
                                               "57600 或 115200"));
                return ParseResult::ERROR;
            }
            o->baud = n;
        } else if (name == "--period") {
            // Hundredths, as the panel's field keeps it.
            const bool number = decimalNumber(value, &d);
            // Rounded before the range check, so "0.046" becomes 0.05 and passes, while "0.044"
            // becomes 0.04 and is refused.
            d = std::round(d * 100.0) / 100.0;
            if (!number || d < kShortestPeriod || d > kLongestPeriod) {
                *error = badValue(name, value, TR("player", "周期应为 0.05 到 60 秒"));
                return ParseResult::ERROR;
            }
            o->period = d;
        } else if (name == "--from") {
            if (!wholeNumber(value, &n) || n < 1 || n > 20) {
                *error = badValue(name, value, TR("player", "步骤应为 1 到 20"));
                return ParseResult::ERROR;
            }
            // Steps count from 1 on the command line and from 0 in the program: "20" is stored as
            // 19.
            o->from = static_cast<int>(n - 1);
        } else if (name == "--steps") {
            // Zero is refused because a stored 0 stands for no bound.
            if (!wholeNumber(value, &n) || n < 1) {
                *error = badValue(name, value, TR("player", "步数应为正整数"));
                return ParseResult::ERROR;
            }
            o->steps = n;
            stepsGiven = true;
        } else {
            if (!decimalNumber(value, &d) || d <= 0 || d > 1e7) {
                *error = badValue(name, value, TR("player", "时间应为正的秒数"));
                return ParseResult::ERROR;
            }
            o->seconds = d;
            forGiven = true;
        }
    }
    // Checked after the loop so that the two options clash in either order.
    if (stepsGiven && forGiven) {
        *error = TR("player", "--steps 和 --for 只能用一个");
        return ParseResult::ERROR;
    }
    // Checking plays nothing and simulating uses its own board, so only a real play needs a port.
    if (!o->check && !o->simulate && o->port.empty()) {
        *error =
            TR("player", "没有选择串口：请用 --port 给出舵机板的串口（例如 --port /dev/ttyUSB0），"
                         "或用 --simulate 在模拟舵机板上播放");
        return ParseResult::ERROR;
    }
    return ParseResult::RUN;
}

// The ranges and defaults in this text are written out by hand, so a change to the checks above or
// to the defaults in PlayerOptions must be repeated here.
Text PlayerUsage() {
    return TR("player",
              "用法：kestrap-play [--port 设备] [--baud 波特率] [--period 秒] [--from 步骤]\n"
              "                    [--steps 步数 | --for 秒] [--simulate] [--check] [--quiet]\n"
              "                    [程序文件夹]\n"
              "\n"
              "播放在 Kestrap 面板上录制的程序，与面板的 GO 完全一样：同样的字节、同样的节拍、\n"
              "程序文件夹中 kestrap.ini 的速度限制和行程限制。程序文件夹默认为当前文件夹。\n"
              "\n"
              "  --port 设备      舵机板的串口，例如 /dev/ttyUSB0 或 COM3\n"
              "  --baud 波特率    串口的波特率（默认 9600）\n"
              "  --period 秒      每一步的周期，0.05 到 60 秒（默认 1）\n"
              "  --from 步骤      从这一步开始，1 到 20（默认 1）\n"
              "  --steps 步数     执行这么多步后停止（跳转也算一步）\n"
              "  --for 秒         播放这么长时间后停止\n"
              "  --simulate       不用串口，在模拟舵机板上播放，每一步之后列出各舵机的角度\n"
              "  --check          什么也不播放：列出程序中的每个问题，每个一行\n"
              "  --quiet          不为每一步打印一行\n"
              "  --help           显示这段说明\n"
              "\n"
              "按 Ctrl+C（或 SIGTERM）在正在发送的这一步发完后停止。\n"
              "退出状态：0 正常结束（--check：没有问题）；1 --check 发现了问题；2 选项有误；\n"
              "3 程序文件夹无法使用；4 串口无法打开；5 串口连接中断；6 一步超出限制，没有发送。\n"
              "环境变量 KESTRAP_LANGUAGE=en 用英文输出（默认用面板所选的语言）。");
}
