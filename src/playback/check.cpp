#include "check.h"

#include "control/commanded.h"
#include "motion/guard.h"
#include "motion/plan.h"
#include "motion/settings.h"
#include "panel/controls.h"
#include "readings.h"
#include "rte/status.h"
#include "steps/instruction.h"
#include "steps/stepfile.h"
#include "wire/reader.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <utility>

namespace {

// A step's file as the player reads it.
struct Step {
    char text[DICT_BUFFER_SIZE] = {};
    char path[STEP_PATH_SIZE] = {};
    StepFileRead read;
    int length = -1; // of the line that is played; -1 for an empty text
    bool isReturn = false;
    int target = 0; // a return's item, which may lie outside the list

    bool empty() const { return !isReturn && length < 0; }
    bool holdsSomething() const { return read.status < 0 || text[0] != '\0'; }
};

// The kinds of problem, in the order a step's are listed.
enum Kind { UNREADABLE, TOO_LONG, JUMP, LIMIT, POSE, UNREACHED, LOOP };

struct Problem {
    int step; // STEP_COUNT for the program as a whole
    Kind kind;
    Text text;
};

class Checker {
public:
    Checker(int start, double period, long baudRate)
        : start_(start), period_(period), baudRate_(baudRate) {
        for (int i = 0; i < STEP_COUNT; ++i)
            load(i);
    }

    std::vector<Text> run() {
        for (int i = 0; i < STEP_COUNT; ++i)
            fileProblems(i);
        follow();
        std::stable_sort(problems_.begin(), problems_.end(),
                         [](const Problem& a, const Problem& b) {
                             return std::make_pair(a.step, a.kind) < std::make_pair(b.step, b.kind);
                         });
        std::vector<Text> out;
        for (const Problem& p : problems_)
            out.push_back(p.text);
        return out;
    }

private:
    void load(int i) {
        Step& s = steps_[i];
        StepFilePath(i, s.path);
        s.read = ReadStepText(i, s.text);
        s.isReturn = IsReturnText(s.text);
        if (s.isReturn)
            s.target = ReturnItem(s.text);
        else if (s.text[0] != '\0')
            s.length = static_cast<int>(std::strcspn(s.text, "\r\n"));
    }

    // Once for each step and kind.
    void add(int step, Kind kind, const Text& text) {
        if (said_.emplace(step, kind).second)
            problems_.push_back({step, kind, text});
    }

    Text stepName(int i) const { return TR("check", "步骤 %1").arg(i + 1); }

    void fileProblems(int i) {
        const Step& s = steps_[i];
        if (s.read.status < 0) {
            const Text why = s.read.status == RTE_ERR_NOT_REGULAR_FILE
                                 ? TR("check", "它不是普通文件（可能是管道、设备或文件夹）")
                                 : Text::verbatim(s.read.reason);
            add(i, UNREADABLE,
                TR("check", "步骤 %1（%2）无法读取：%3。播放时它按空步骤处理。")
                    .arg(i + 1)
                    .arg(s.path)
                    .arg(why));
        }
        if (s.read.longer && s.length == MAX_STEP_TEXT)
            add(i, TOO_LONG,
                TR("check", "步骤 %1（%2）的第一行超过 90 个字节，只有前 90 个字节会发出。")
                    .arg(i + 1)
                    .arg(s.path));
        if (!s.isReturn)
            return;
        if (s.target < 0 || s.target >= STEP_COUNT) {
            add(i, JUMP,
                TR("check", "步骤 %1（%2）跳到步骤 %3，列表中没有这一步：运行会一直停在步骤 %1。")
                    .arg(i + 1)
                    .arg(s.path)
                    .arg(s.target + 1));
            return;
        }
        const Step& to = steps_[s.target];
        if (to.read.status < 0 || !to.empty())
            return;
        if (to.read.missing)
            add(i, JUMP,
                TR("check", "步骤 %1（%2）跳到步骤 %3，但步骤 %3 没有文件（%4）。")
                    .arg(i + 1)
                    .arg(s.path)
                    .arg(s.target + 1)
                    .arg(to.path));
        else
            add(i, JUMP,
                TR("check", "步骤 %1（%2）跳到步骤 %3，但步骤 %3 是空的。")
                    .arg(i + 1)
                    .arg(s.path)
                    .arg(s.target + 1));
    }

    // The step that follows i in a run: a return's item (one outside the
    // list leaves the mark where it is), or the next one, 20 wrapping to 1.
    int next(int i) const {
        const Step& s = steps_[i];
        if (s.isReturn)
            return s.target >= 0 && s.target < STEP_COUNT ? s.target : i;
        return (i + 1) % STEP_COUNT;
    }

    // The run from the start: the steps until one comes again, from where
    // it repeats for ever. Each is played as the board would read it, and
    // the loop once more, so that what its steps meet after a first lap is
    // judged too.
    void follow() {
        std::vector<int> path;
        int seenAt[STEP_COUNT];
        std::fill(seenAt, seenAt + STEP_COUNT, -1);
        int i = start_;
        while (seenAt[i] < 0) {
            seenAt[i] = static_cast<int>(path.size());
            path.push_back(i);
            i = next(i);
        }
        const std::vector<int> loop(path.begin() + seenAt[i], path.end());
        for (int k = 0; k < STEP_COUNT; ++k)
            if (seenAt[k] < 0 && steps_[k].holdsSomething())
                add(k, UNREACHED,
                    TR("check", "步骤 %1（%2）里有内容，但从步骤 %3 开始的运行永远不会到达它。")
                        .arg(k + 1)
                        .arg(steps_[k].path)
                        .arg(start_ + 1));
        for (int k : path)
            play(k);
        bool posed = false;
        for (int k : loop)
            posed = play(k) || posed;
        if (!posed) {
            std::vector<Text> names;
            for (std::size_t n = 0; n < loop.size(); ++n) {
                if (n > 0)
                    names.push_back(Text::verbatim(" → "));
                names.push_back(stepName(loop[n]));
            }
            add(STEP_COUNT, LOOP,
                TR("check", "从步骤 %1 开始的运行最后一直重复 %2，其中没有一步让舵机转动。")
                    .arg(start_ + 1)
                    .arg(Text::joined(names)));
        }
    }

    // Plays step i as the run would send it; returns whether it turns a
    // servo.
    bool play(int i) {
        const Step& s = steps_[i];
        if (s.isReturn || s.length < 0)
            return false;
        std::string bytes(s.text, static_cast<std::size_t>(s.length));
        bytes += '\r';
        wire::Reader next = board_;
        const std::vector<wire::Move> moves = wire::ReadMoves(bytes.data(), bytes.size(), next);
        if (const Breach breach = FirstBreach(moves)) {
            refused(i, breach);
            return false; // nothing of it is sent
        }
        board_ = next;
        if (moves.empty())
            return false;
        int target[CHANNEL_COUNT];
        FinalAngles(moves, target);
        glide(i, target);
        return true;
    }

    void refused(int i, const Breach& breach) {
        const Step& s = steps_[i];
        if (breach.kind == Breach::TRAVEL)
            add(i, LIMIT,
                TR("check", "步骤 %1（%2）要把通道 %3 转到 %4 度，超出了这个通道的行程限制"
                            "（%5 到 %6 度）：播放时这一步不会发送，运行会停止。")
                    .arg(i + 1)
                    .arg(s.path)
                    .arg(breach.channel)
                    .arg(breach.angle)
                    .arg(Motion.lowest[breach.channel])
                    .arg(Motion.highest[breach.channel]));
        else
            add(i, LIMIT,
                TR("check", "步骤 %1（%2）在同一步里先把通道 %3 转到 %4 度，紧接着又转到 %5 度，"
                            "超过速度限制（每秒 %6 度）：播放时这一步不会发送，运行会停止。")
                    .arg(i + 1)
                    .arg(s.path)
                    .arg(breach.channel)
                    .arg(breach.before)
                    .arg(breach.angle)
                    .arg(Motion.speed));
    }

    // Where the servos are sent by step i's pose: straight there, or under
    // the speed limit gliding there as far as the period lets them before
    // the next step starts.
    void glide(int i, const int target[CHANNEL_COUNT]) {
        int from[CHANNEL_COUNT];
        for (int c = 0; c < CHANNEL_COUNT; ++c)
            from[c] = std::clamp(angles_[c], int(ANGLE_MIN), int(ANGLE_MAX));
        const MovePlan plan = PlanMove(from, target, Motion.speed, baudRate_);
        const long long moveMs =
            static_cast<long long>(plan.periodMs) * static_cast<long long>(plan.updates.size() + 1);
        const double periodMs = period_ * 1000.0;
        if (plan.periodMs <= 0 || moveMs <= periodMs + 0.5) {
            for (int c = 0; c < CHANNEL_COUNT; ++c)
                if (target[c] != NO_TARGET)
                    angles_[c] = target[c];
            return;
        }
        add(i, POSE,
            TR("playback",
               "周期 %1 秒太短：在速度限制（每秒 %2 度）下，步骤 %3 要 %4 秒才能转到它的姿态，"
               "下一步开始时它还没有到达，它本身的指令也不会发出。")
                .arg(Decimal(period_, 2))
                .arg(Motion.speed)
                .arg(i + 1)
                .arg(Decimal(static_cast<double>(moveMs) / 1000.0, 2)));
        // Cut off by the next step: the updates sent before it are where the
        // servos were last sent.
        for (std::size_t k = 0; k < plan.updates.size(); ++k) {
            if (static_cast<double>(plan.periodMs) * static_cast<double>(k + 1) >= periodMs)
                break;
            for (const ChannelAngle& f : plan.updates[k])
                angles_[f.channel] = f.angle;
        }
    }

    int start_;
    double period_;
    long baudRate_;
    Step steps_[STEP_COUNT];
    std::vector<Problem> problems_;
    std::set<std::pair<int, int>> said_;
    wire::Reader board_;
    int angles_[CHANNEL_COUNT] = {SERVO_START_ANGLE, SERVO_START_ANGLE, SERVO_START_ANGLE,
                                  SERVO_START_ANGLE, SERVO_START_ANGLE, SERVO_START_ANGLE};
};

} // namespace

std::vector<Text> CheckProgram(int start, double period, long baudRate) {
    if (start < 0 || start >= STEP_COUNT)
        start = 0;
    return Checker(start, period, baudRate).run();
}
