// Flood: the board sends 1 MB/s for 10 s while a held knob's frames go out. The
// panel's CPU time (its thread), the bytes drained, and each knob frame's
// latency from the moment its tick fell due to its last byte at the far
// side; against the same frames with a quiet board, and against a bare
// QSerialPort that reads and discards the same flood.
//
//   bench_flood [seconds]    10 by default

#include "harness.h"

#include "app/monitor/monitor.h"
#include "app/monitor/monitorwindow.h"
#include "app/shell.h"
#include "link/frame.h"
#include "panel/controls.h"
#include "panel/state.h"
#include "rte/rs232.h"
#include "rte/testing.h"
#include "rte/ui.h"

#include <QApplication>
#include <QEventLoop>
#include <QMouseEvent>
#include <QSerialPort>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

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

// Presses of a button with the traffic monitor open during the flood: a
// thread of its own puts each press in the event queue, as the window system
// would, every 100 ms on the dot, and each is timed from then to the moment
// its callback runs.
struct Presses {
    Summary latency;
    std::size_t made = 0;
    double cpu = 0;
    Board::Flood flood;
};

Presses monitorPhase(Board& board, int seconds) {
    // Recording starts here, so that the phases before measure the panel alone.
    EnableTrafficMonitor(panelHandle);
    TrafficMonitor* monitor = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* m = qobject_cast<TrafficMonitor*>(w))
            monitor = m;
    if (!monitor)
        fail("the traffic monitor is not there");
    monitor->show();
    spin(300);
    QWidget* button = rte::controlWidget(panelHandle, PANEL_CREAT);
    const QPointF at(button->width() / 2.0, button->height() / 2.0);
    const QPointF global = button->mapToGlobal(at);
    std::mutex mutex;
    std::vector<Clock::time_point> pressedAt;
    std::vector<double> ms;
    observeCallbacks([&](int control, int event) {
        if (control != PANEL_CREAT || event != EVENT_COMMIT)
            return;
        const std::lock_guard<std::mutex> lock(mutex);
        if (ms.size() < pressedAt.size())
            ms.push_back(toMs(Clock::now() - pressedAt[ms.size()]));
    });
    std::atomic<bool> stop{false};
    Presses p;
    const Usage before = threadUsage();
    board.startFlood(FLOOD_RATE, CHUNK_MS);
    std::thread presser([&] {
        auto next = Clock::now() + std::chrono::milliseconds(100);
        while (!stop) {
            std::this_thread::sleep_until(next);
            next += std::chrono::milliseconds(100);
            {
                const std::lock_guard<std::mutex> lock(mutex);
                pressedAt.push_back(Clock::now());
            }
            QCoreApplication::postEvent(button,
                                        new QMouseEvent(QEvent::MouseButtonPress, at, global,
                                                        Qt::LeftButton, Qt::LeftButton, {}));
            QCoreApplication::postEvent(button, new QMouseEvent(QEvent::MouseButtonRelease, at,
                                                                global, Qt::LeftButton, {}, {}));
        }
    });
    spin(seconds * 1000);
    stop = true;
    presser.join();
    p.flood = board.stopFlood();
    p.cpu = threadUsage().cpuSeconds - before.cpuSeconds;
    spin(500);
    observeCallbacks(nullptr);
    monitor->hide();
    p.made = pressedAt.size();
    if (ms.size() != pressedAt.size())
        fail("a press with the monitor open never took effect");
    p.latency = summarize(ms);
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
    const Presses watched = monitorPhase(board, seconds);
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
    std::printf("\nThe same flood with the traffic monitor open, a press of 生成指令 every "
                "100 ms: %zu presses, from the press to its callback median %s ms, p99 %s ms, "
                "max %s ms; the user-interface thread %s %% of a core\n",
                watched.made, fixed(watched.latency.median, 3).c_str(),
                fixed(watched.latency.p99, 3).c_str(), fixed(watched.latency.max, 3).c_str(),
                fixed(watched.cpu / seconds * 100, 2).c_str());
    verdict("flood, monitor open: every press takes effect within 50 ms", watched.latency.max <= 50,
            fixed(watched.latency.max, 3) + " ms at most");
    verdict("flood, monitor open: under 25 % of a core", watched.cpu / seconds * 100 < 25,
            fixed(watched.cpu / seconds * 100, 2) + " %");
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
