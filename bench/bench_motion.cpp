// Paced moves: a played pose from all channels at 0 to all at 180 under the
// speed limit, at 115200 and at 9600 baud. The time from the press of 单步 to
// the last byte against the time the limit allows, the gaps between two
// updates of a moving channel against the update period, and the bytes a
// second against what the line carries. Then the fastest move there is (1000
// degrees a second at 115200 baud, an update every few milliseconds): the
// CPU time of every thread of the panel's process from the press to the
// last byte, against a bare program of its own that writes the same bytes at
// the same moments to a pseudo-terminal.
//
//   bench_motion [moves] [speed]    5 moves of each kind at 60 degrees a second by default
//   bench_motion --bare DEVICE SCHEDULE    the bare writer (run by the benchmark)

#include "harness.h"

#include "app/motionsettings.h"
#include "motion/plan.h"
#include "panel/controls.h"
#include "panel/state.h"
#include "rte/ui.h"

#include <QFile>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace bench;

namespace {

const std::string kAllAtZero = "#0000#1000#2000#3000#4000#5000";
const std::string kAllAt180 = "#0180#1180#2180#3180#4180#5180";

void writeSettings(int speed) {
    QFile f("kestrap.ini");
    const QByteArray text = "[motion]\nspeed=" + QByteArray::number(speed) + "\n";
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(text) != text.size())
        fail("cannot write kestrap.ini");
    f.close();
    LoadMotionSettings();
}

// Plays step 'step' by pressing 单步 and waits, the event loop running, until
// total bytes have come; gives the time from the press to the last of them.
double play(Board& board, int step, std::size_t total) {
    CheckListItem(panelHandle, PANEL_STEPLIST, step, 1);
    const Clock::time_point t0 = Clock::now();
    click(PANEL_STEP);
    if (!board.spinUntil(total, 60000))
        fail("the move's bytes did not all come");
    spin(20); // nothing more may follow
    if (board.received() != total)
        fail("more bytes came than the move has");
    // Looked up, not copied out with every time before it: what the
    // benchmark does here is inside the window counted as the panel's.
    Clock::time_point last;
    board.waitFor(total, 0, &last);
    return toMs(last - t0);
}

struct Figures {
    Summary ratio; // time to the last byte / time the limit allows
    Summary gap;   // ms between two updates of a moving channel
    double periodMs = 0;
    double share = 0; // bytes a second / bytes the line carries a second, largest
    std::size_t bytes = 0;
};

// The link brought up again at the baud rate, and the plan of a move from
// all channels at 0 to all at 180 at the speed, with the bytes it sends.
MovePlan relinkAndPlan(Board& board, int baud, int speed, std::size_t* moveBytes) {
    click(PANEL_LINK); // down
    SetCtrlVal(panelHandle, PANEL_PORTSET, baud);
    linkUp(board);
    const int from[CHANNEL_COUNT] = {0, 0, 0, 0, 0, 0};
    const int to[CHANNEL_COUNT] = {180, 180, 180, 180, 180, 180};
    MovePlan plan = PlanMove(from, to, speed, baud);
    *moveBytes = kAllAt180.size() + 1;
    for (const auto& update : plan.updates)
        *moveBytes += 5 * update.size();
    return plan;
}

Figures measure(Board& board, int baud, int moves, int speed) {
    std::size_t moveBytes = 0;
    const MovePlan plan = relinkAndPlan(board, baud, speed, &moveBytes);
    const double allowedMs = 180.0 * 1000.0 / speed;

    std::vector<double> ratios, gaps;
    double share = 0;
    for (int m = 0; m < moves; ++m) {
        // To all-0 at once, then the paced move to all-180.
        writeSettings(0);
        play(board, 0, board.received() + kAllAtZero.size() + 1);
        writeSettings(speed);
        const std::size_t start = board.received();
        const double ms = play(board, 1, start + moveBytes);
        ratios.push_back(ms / allowedMs);

        const std::string bytes = board.bytes();
        const std::vector<Clock::time_point> times = board.byteTimes();
        std::vector<Clock::time_point> last(CHANNEL_COUNT);
        std::vector<bool> seen(CHANNEL_COUNT, false);
        // The pose's own bytes are frames too: the last update of each channel.
        for (std::size_t k = start; k + 4 < start + moveBytes; k += 5) {
            const int c = bytes[k + 1] - '0';
            const Clock::time_point at = times[k + 4];
            if (seen[c])
                gaps.push_back(toMs(at - last[c]));
            last[c] = at;
            seen[c] = true;
        }
        const double seconds = toMs(times[start + moveBytes - 1] - times[start]) / 1000.0;
        if (seconds > 0)
            share = std::max(share, (moveBytes / seconds) / (baud / 10.0));
    }
    Figures f;
    f.ratio = summarize(ratios);
    f.gap = summarize(gaps);
    f.periodMs = plan.periodMs;
    f.share = share;
    f.bytes = moveBytes;
    return f;
}

// What a move's bytes are and when they went: each write's bytes, at its
// offset from the press in microseconds.
struct Write {
    long offsetUs;
    std::string bytes;
};

// The bare writer: opens the device, then writes each chunk at its moment,
// sleeping in between, and reports the CPU time and the sleeps of all its
// threads from its first moment to a tail after its last.
int bareWriter(const char* device, const char* schedule, int tailMs) {
    std::vector<Write> writes;
    std::ifstream in(schedule);
    long at = 0;
    std::string hex;
    while (in >> at >> hex) {
        std::string bytes;
        for (std::size_t k = 0; k + 1 < hex.size(); k += 2)
            bytes += static_cast<char>(std::stoi(hex.substr(k, 2), nullptr, 16));
        writes.push_back({at, bytes});
    }
    const int fd = ::open(device, O_RDWR | O_NOCTTY);
    if (fd < 0 || writes.empty())
        return 1;
    rusage before{}, after{};
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    getrusage(RUSAGE_SELF, &before);
    const auto sleepUntil = [&start](long us) {
        timespec t = start;
        t.tv_nsec += (us % 1000000) * 1000;
        t.tv_sec += us / 1000000 + t.tv_nsec / 1000000000;
        t.tv_nsec %= 1000000000;
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr);
    };
    for (const Write& w : writes) {
        sleepUntil(w.offsetUs);
        if (::write(fd, w.bytes.data(), w.bytes.size()) != static_cast<ssize_t>(w.bytes.size()))
            return 1;
    }
    sleepUntil(writes.back().offsetUs + tailMs * 1000L);
    getrusage(RUSAGE_SELF, &after);
    const auto seconds = [](const rusage& r) {
        return static_cast<double>(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
               static_cast<double>(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
    };
    report({{"cpu", seconds(after) - seconds(before)},
            {"wakes", static_cast<double>(after.ru_nvcsw - before.ru_nvcsw)}});
    ::close(fd);
    return 0;
}

// The time the last repaints of a move take after its last byte, counted for
// both.
constexpr int kTailMs = 50;

struct MoveCost {
    double panelCpu = 0, bareCpu = 0;   // seconds, summed over the moves
    double panelWakes = 0, bareWakes = 0;
    double seconds = 0;                 // of the moves, press to last byte, summed
    std::size_t updates = 0;            // the writes of one move
    int periodMs = 0;
    std::vector<double> ratios;         // panel / bare writer, each pair of moves
};

MoveCost moveCost(Board& board, int moves) {
    const int speed = 1000;
    std::size_t moveBytes = 0;
    const MovePlan plan = relinkAndPlan(board, 115200, speed, &moveBytes);
    MoveCost cost;
    cost.periodMs = plan.periodMs;
    cost.updates = plan.updates.size() + 1;
    Board bare;
    bare.create();
    bare.startReading();
    const std::string self = selfPath();
    const std::string schedule = "bare-schedule.txt";
    for (int m = 0; m < moves; ++m) {
        writeSettings(0);
        play(board, 0, board.received() + kAllAtZero.size() + 1);
        writeSettings(speed);
        // The step is chosen, and the list drawn so, before the press: the
        // window counted is the move's, from the press on, as the bare
        // writer's is the move's alone.
        CheckListItem(panelHandle, PANEL_STEPLIST, 1, 1);
        spin(100);
        const std::size_t start = board.received();
        ProcessWatch watch(::getpid());
        watch.start();
        const double ms = play(board, 1, start + moveBytes); // and 20 ms more
        spin(kTailMs - 20);
        const Usage used = watch.sinceStart({board.readerThread(), bare.readerThread()});
        const double panelCpu = used.cpuSeconds;
        cost.panelCpu += panelCpu;
        cost.panelWakes += static_cast<double>(used.voluntarySwitches);
        cost.seconds += ms / 1000.0;
        // The same bytes at the same moments: each update and the pose's
        // bytes as they were written, from the first byte of each.
        const std::vector<Clock::time_point> times = board.byteTimes();
        const std::string bytes = board.bytes();
        std::ofstream out(schedule, std::ios::trunc);
        const Clock::time_point t0 = times[start];
        std::size_t k = start;
        const auto put = [&](std::size_t n) {
            char hex[3];
            out << std::chrono::duration_cast<std::chrono::microseconds>(times[k] - t0).count()
                << ' ';
            for (std::size_t i = 0; i < n; ++i) {
                std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(bytes[k + i]));
                out << hex;
            }
            out << '\n';
            k += n;
        };
        for (const auto& update : plan.updates)
            put(5 * update.size());
        put(kAllAt180.size() + 1);
        out.close();
        const std::vector<ChildResult> r = runTogether(
            {{self, "--bare", bare.device(), schedule, std::to_string(kTailMs)}});
        if (!WIFEXITED(r[0].status) || WEXITSTATUS(r[0].status) != 0)
            fail("the bare writer failed");
        const auto f = figures(r[0].output);
        cost.bareCpu += f.at("cpu");
        cost.bareWakes += f.at("wakes");
        if (f.at("cpu") > 0)
            cost.ratios.push_back(panelCpu / f.at("cpu"));
    }
    bare.stopReading();
    std::remove(schedule.c_str());
    return cost;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc == 5 && std::strcmp(argv[1], "--bare") == 0)
        return bareWriter(argv[2], argv[3], std::atoi(argv[4]));
    const int moves = argc > 1 ? std::atoi(argv[1]) : 5;
    const int speed = argc > 2 ? std::atoi(argv[2]) : 60;
    if (moves <= 0 || speed <= 0 || speed > 1000)
        fail("usage: bench_motion [moves] [speed]");
    StepFolder folder({kAllAtZero, kAllAt180});
    startPanel(argv);
    Board board;
    board.create();
    board.startReading();
    SetCtrlVal(panelHandle, PANEL_PORTSET, 9600);
    linkUp(board);

    std::printf("Paced moves: all six channels from 0 to 180 at %d degrees a second, %d moves "
                "each\n\n",
                speed, moves);
    Table table({"baud", "period", "bytes", "press to last byte / allowed", "max", "gap median",
                 "gap p99", "gap max", "bytes a second / line"});
    bool ratioMet = true, gapMet = true, shareMet = true;
    std::string ratioNote, gapNote, shareNote;
    for (int baud : {115200, 9600}) {
        const Figures f = measure(board, baud, moves, speed);
        const auto ms = [](double v) { return fixed(v, 2) + " ms"; };
        table.add({std::to_string(baud), ms(f.periodMs), std::to_string(f.bytes),
                   fixed(f.ratio.median, 4), fixed(f.ratio.max, 4), ms(f.gap.median), ms(f.gap.p99),
                   ms(f.gap.max), fixed(f.share * 100, 1) + " %"});
        ratioMet = ratioMet && f.ratio.max <= 1.05;
        gapMet = gapMet && f.gap.p99 <= f.periodMs + 2.0;
        shareMet = shareMet && f.share <= 0.8;
        const std::string at = " at " + std::to_string(baud);
        ratioNote += (ratioNote.empty() ? "" : ", ") + fixed(f.ratio.max, 4) + at;
        gapNote += (gapNote.empty() ? "" : ", ") + ms(f.gap.p99) + " for " + ms(f.periodMs) + at;
        shareNote += (shareNote.empty() ? "" : ", ") + fixed(f.share * 100, 1) + " %" + at;
    }
    table.print();
    std::printf("\n");
    verdict("motion: press to last byte within 1.05 of the time the limit allows", ratioMet,
            ratioNote);
    verdict("motion: gap between updates of a channel within a period + 2 ms at p99", gapMet,
            gapNote);
    verdict("motion: at most four fifths of the line", shareMet, shareNote);

    const MoveCost cost = moveCost(board, moves);
    std::printf("\nThe fastest paced move, 1000 degrees a second at 115200 baud: an update every "
                "%d ms, %zu writes a move, %d moves; CPU of every thread from the press to %d ms "
                "after the last byte (the panel: its process, the benchmark's reader left out; "
                "the bare writer: a program that writes the same bytes at the same moments)\n",
                cost.periodMs, cost.updates, moves, kTailMs);
    Table costs({"program", "CPU", "share of a core", "sleeps and wake-ups"});
    const double window = cost.seconds + moves * kTailMs / 1000.0;
    const auto costRow = [&](const char* name, double cpu, double wakes) {
        costs.add({name, fixed(cpu * 1000, 1) + " ms", fixed(cpu / window * 100, 2) + " %",
                   fixed(wakes / window, 0) + " a second"});
    };
    costRow("panel", cost.panelCpu, cost.panelWakes);
    costRow("bare writer", cost.bareCpu, cost.bareWakes);
    costs.print();
    // Each move of the panel is followed by the bare writer's, so both meet
    // the machine as it is then; the median of the pairs' ratios is not
    // swayed by one pair that met it busy.
    if (cost.ratios.empty())
        fail("the bare writer used no CPU time that could be measured");
    const Summary ratio = summarize(cost.ratios);
    const double lowest = *std::min_element(cost.ratios.begin(), cost.ratios.end());
    std::printf("panel / bare writer, move by move: median %s, from %s to %s\n",
                fixed(ratio.median, 2).c_str(), fixed(lowest, 2).c_str(),
                fixed(ratio.max, 2).c_str());
    verdict("motion: the fastest paced move within 2 times the bare writer's CPU",
            ratio.median <= 2.0,
            fixed(ratio.median, 2) + " times (median of " + std::to_string(ratio.count) +
                " alternated pairs)");
    click(PANEL_LINK);
    return 0;
}
