// Flood: the board sends 1 MB/s for 10 s while a held knob's frames go out. The
// panel's CPU time (its thread), the bytes drained, and each knob frame's
// latency from the moment its tick fell due to its last byte at the far
// side; against the same frames with a quiet board, and against a bare
// QSerialPort that reads and discards the same flood.
//
//   bench_flood [seconds]    10 by default

#include "harness.h"

#include "app/panel/controls.h"
#include "app/panel/state.h"
#include "app/shell.h"
#include "link/frame.h"
#include "rte/rs232.h"
#include "rte/ui.h"

#include <QEventLoop>
#include <QSerialPort>
#include <cmath>
#include <cstdio>
#include <cstdlib>

using namespace bench;

namespace {

enum { FLOOD_RATE = 1000 * 1000, CHUNK_MS = 1 };

// The repeat interval of knob 0, as the form gives it.
double repeatInterval() {
    double seconds = 0;
    GetCtrlAttribute(panelHandle, PANEL_TIMER0, ATTR_INTERVAL, &seconds);
    return seconds;
}

// Knob 0 held while it turns: its repeat timer runs, and before each tick the
// knob has moved to a new angle, as a turning hand moves it. Returns the
// times the ticks fell due: the timer never ticks early, and a tick later
// than an interval would have been taken together with the next.
std::vector<Clock::time_point> holdKnob(int ticks) {
    const std::chrono::duration<double> interval(repeatInterval());
    std::vector<Clock::time_point> due;
    QEventLoop loop;
    int angle = 0;
    Clock::time_point start;
    observeCallbacks([&](int control, int event) {
        if (control != PANEL_TIMER0 || event != EVENT_TIMER_TICK ||
            static_cast<int>(due.size()) == ticks)
            return;
        const auto k = static_cast<long>((Clock::now() - start) / interval);
        due.push_back(start + std::chrono::duration_cast<Clock::duration>(interval * k));
        angle = angle % 180 + 1;
        SetCtrlVal(panelHandle, PANEL_ANGLE0, angle);
        if (static_cast<int>(due.size()) == ticks)
            loop.quit();
    });
    start = Clock::now();
    SetCtrlAttribute(panelHandle, PANEL_TIMER0, ATTR_ENABLED, 1);
    loop.exec();
    SetCtrlAttribute(panelHandle, PANEL_TIMER0, ATTR_ENABLED, 0);
    observeCallbacks(nullptr);
    return due;
}

// The latency of each five-byte frame from its due time.
Summary frameLatency(const Board& board, std::size_t firstByte,
                     const std::vector<Clock::time_point>& due) {
    const std::vector<Clock::time_point> times = board.byteTimes();
    std::vector<double> ms;
    for (std::size_t k = 0; k < due.size(); ++k) {
        const std::size_t last = firstByte + 5 * k + 4;
        if (last >= times.size())
            fail("knob frames went missing");
        ms.push_back(toMs(times[last] - due[k]));
    }
    return summarize(ms);
}

struct Phase {
    Summary latency;
    double cpu = 0; // seconds of the panel's thread
    Board::Flood flood;
    double waiting = 0; // bytes still waiting afterwards
    long growthKb = 0;
};

Phase knobPhase(Board& board, int ticks, bool flood) {
    Phase p;
    const std::size_t first = board.received();
    const long rss = residentKb();
    const Usage before = threadUsage();
    if (flood)
        board.startFlood(FLOOD_RATE, CHUNK_MS);
    const auto due = holdKnob(ticks);
    if (flood)
        p.flood = board.stopFlood();
    p.cpu = threadUsage().cpuSeconds - before.cpuSeconds;
    spin(500); // whatever arrived last is taken in
    p.growthKb = residentKb() - rss;
    if (!board.waitFor(first + 5 * static_cast<std::size_t>(ticks), 2000, nullptr))
        fail("knob frames went missing");
    p.latency = frameLatency(board, first, due);
    p.waiting = std::max(0, GetInQLen(ComPort)) + std::max(0, board.waitingOnDevice());
    return p;
}

// The floor: a bare QSerialPort that reads and discards what comes.
Phase barePhase(int seconds) {
    Phase p;
    Board board;
    board.create();
    QSerialPort port;
    openDiscarding(port, board);
    const long rss = residentKb();
    const Usage before = threadUsage();
    board.startFlood(FLOOD_RATE, CHUNK_MS);
    spin(seconds * 1000);
    p.flood = board.stopFlood();
    p.cpu = threadUsage().cpuSeconds - before.cpuSeconds;
    spin(500);
    p.growthKb = residentKb() - rss;
    p.waiting = static_cast<double>(port.bytesAvailable()) + std::max(0, board.waitingOnDevice());
    return p;
}

std::string mb(double bytes) { return fixed(bytes / 1e6, 2) + " MB"; }

} // namespace

int main(int argc, char* argv[]) {
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
    if (seconds <= 0)
        fail("usage: bench_flood [seconds]");
    startPanel(argv, true);
    const int ticks = static_cast<int>(std::lround(seconds / repeatInterval()));
    Board board;
    board.create();
    board.startReading();
    linkUp(board);

    const Phase quiet = knobPhase(board, ticks, false);
    const Phase flood = knobPhase(board, ticks, true);
    const Phase bare = barePhase(seconds);
    board.stopReading();

    std::printf("Flood: the board sends 1 MB/s for %d s (1 kB every millisecond) while knob 0 "
                "is held and turned: its repeat timer ticks every %.0f ms, each time at a new "
                "angle\n",
                seconds, repeatInterval() * 1000);
    std::printf("(link up by the Link button; latency: from the moment a tick fell due to its "
                "frame's last byte at the far side; CPU: the user-interface thread; floor: a bare "
                "QSerialPort reading and discarding the same flood)\n");
    Table table({"run", "frames", "median", "p99", "max", "CPU", "share of a core", "offered",
                 "taken by the device", "drained", "left waiting", "memory growth"});
    const auto row = [&](const char* name, const Phase& p, bool frames, bool flooded) {
        const auto ms = [](double v) { return fixed(v, 3) + " ms"; };
        const double drained = p.flood.accepted - p.waiting;
        table.add({name, frames ? std::to_string(p.latency.count) : "-",
                   frames ? ms(p.latency.median) : "-", frames ? ms(p.latency.p99) : "-",
                   frames ? ms(p.latency.max) : "-", fixed(p.cpu * 1000, 0) + " ms",
                   fixed(p.cpu / seconds * 100, 2) + " %", flooded ? mb(p.flood.offered) : "-",
                   flooded ? mb(p.flood.accepted) : "-", flooded ? mb(drained) : "-",
                   flooded ? fixed(p.waiting, 0) + " B" : "-",
                   fixed(static_cast<double>(p.growthKb) / 1024, 1) + " MB"});
    };
    row("panel, quiet board", quiet, true, false);
    row("panel, flood", flood, true, true);
    row("floor, flood", bare, false, true);
    table.print();

    const double share = flood.cpu / seconds * 100;
    verdict("flood: knob frames out within 5 ms at p99", flood.latency.p99 <= 5.0,
            fixed(flood.latency.p99, 3) + " ms");
    verdict("flood: under 10 % of a core", share < 10, fixed(share, 2) + " %");
    const double ratio = flood.cpu / bare.cpu;
    verdict("flood: the panel's thread within 1.5 times the bare QSerialPort's CPU", ratio <= 1.5,
            fixed(ratio, 2) + " times");
    const bool drained = flood.flood.accepted >= flood.flood.offered - 1 && flood.waiting == 0;
    verdict("flood: every byte the board sent was taken and drained", drained,
            mb(flood.flood.accepted - flood.waiting) + " of " + mb(flood.flood.offered));
    return 0;
}
