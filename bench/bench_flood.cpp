// Flood: the board sends 1 MB/s for 10 s. Each frame of a held knob's from
// the moment its tick fell due to its last byte at the far side, against the
// same frames with a quiet board; then, nothing turned, the CPU time of every
// thread of the panel's process (the benchmark's own left out) and the bytes
// drained, against a program of its own with a bare QSerialPort that reads and
// discards the same flood, every thread of it counted; then the flood with
// the traffic monitor open and a press every 100 ms.
//
//   bench_flood [seconds]    10 by default
//   bench_flood --floor DEVICE SECONDS    the bare QSerialPort (run by the benchmark)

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
#include <unistd.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <cstring>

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
    if (flood)
        board.startFlood(FLOOD_RATE, CHUNK_MS);
    const auto due = holdKnob(ticks);
    if (flood)
        p.flood = board.stopFlood();
    spin(500); // whatever arrived last is taken in
    p.growthKb = residentKb() - rss;
    if (!board.waitFor(first + 5 * static_cast<std::size_t>(ticks), 2000, nullptr))
        fail("knob frames went missing");
    p.latency = frameLatency(board, first, due);
    p.waiting = std::max(0, GetInQLen(ComPort)) + std::max(0, board.waitingOnDevice());
    return p;
}

// The panel with its link up and nothing turned, while the board floods:
// every thread of the process but the benchmark's own.
Phase floodPhase(Board& board, int seconds) {
    Phase p;
    const long rss = residentKb();
    ProcessWatch watch(::getpid());
    watch.start();
    board.startFlood(FLOOD_RATE, CHUNK_MS);
    spin(seconds * 1000);
    const pid_t flooder = board.flooderThread();
    p.flood = board.stopFlood();
    p.cpu = watch.sinceStart({board.readerThread(), flooder}).cpuSeconds;
    spin(500); // whatever arrived last is taken in
    p.growthKb = residentKb() - rss;
    p.waiting = std::max(0, GetInQLen(ComPort)) + std::max(0, board.waitingOnDevice());
    return p;
}

// The floor, a program of its own: a bare QSerialPort on the device that
// reads and discards what comes. It says "ready" once the port is open,
// then counts the CPU time of all its threads for the seconds given.
int floorChild(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QSerialPort port(QString::fromLocal8Bit(argv[2]));
    if (!port.open(QIODevice::ReadWrite) || !port.setBaudRate(9600))
        return 1;
    qint64 drained = 0;
    QObject::connect(&port, &QSerialPort::readyRead, [&] { drained += port.readAll().size(); });
    std::printf("ready\n");
    std::fflush(stdout);
    const Usage before = processUsage();
    spin(std::atoi(argv[3]) * 1000);
    const double cpu = processUsage().cpuSeconds - before.cpuSeconds;
    spin(500);
    drained += port.readAll().size();
    report({{"cpu", cpu}, {"drained", static_cast<double>(drained)}});
    return 0;
}

Phase floorPhase(int seconds) {
    Phase p;
    Board board;
    board.create();
    ReadyChild child =
        spawnReady({selfPath(), "--floor", board.device(), std::to_string(seconds)});
    board.startFlood(FLOOD_RATE, CHUNK_MS);
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    p.flood = board.stopFlood();
    std::string out;
    const int status = finish(child, &out);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        fail("the bare QSerialPort failed");
    const auto f = figures(out);
    p.cpu = f.at("cpu");
    p.waiting = p.flood.accepted - f.at("drained");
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
    // The monitor has recorded since start-up, hidden, as it does in the
    // program (the phases before count that recording); here it is shown.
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
    std::atomic<pid_t> presserTid{0};
    Presses p;
    ProcessWatch watch(::getpid());
    watch.start();
    board.startFlood(FLOOD_RATE, CHUNK_MS);
    std::thread presser([&] {
        presserTid = static_cast<pid_t>(::gettid());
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
    p.cpu = watch.sinceStart({board.readerThread(), board.flooderThread(), presserTid})
                .cpuSeconds;
    stop = true;
    presser.join();
    p.flood = board.stopFlood();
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
    if (argc == 4 && std::strcmp(argv[1], "--floor") == 0)
        return floorChild(argc, argv);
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
    const Phase flooded = knobPhase(board, ticks, true);
    const Phase flood = floodPhase(board, seconds);
    const Presses watched = monitorPhase(board, seconds);
    const Phase bare = floorPhase(seconds);
    board.stopReading();

    std::printf("Flood: the board sends 1 MB/s for %d s (1 kB every millisecond); knob 0 held "
                "and turned, its repeat timer ticking every %.0f ms at a new angle each time; "
                "then nothing turned\n",
                seconds, repeatInterval() * 1000);
    std::printf("(link up by the Link button; latency: from the moment a tick fell due to its "
                "frame's last byte at the far side; CPU: every thread of the program, the "
                "benchmark's own left out; floor: a program with a bare QSerialPort reading and "
                "discarding the same flood)\n");
    Table table({"run", "frames", "median", "p99", "max", "CPU", "share of a core", "offered",
                 "taken by the device", "drained", "left waiting", "memory growth"});
    const auto ms = [](double v) { return fixed(v, 3) + " ms"; };
    const auto knobRow = [&](const char* name, const Phase& p) {
        table.add({name, std::to_string(p.latency.count), ms(p.latency.median), ms(p.latency.p99),
                   ms(p.latency.max), "-", "-", "-", "-", "-", "-",
                   fixed(static_cast<double>(p.growthKb) / 1024, 1) + " MB"});
    };
    const auto floodRow = [&](const char* name, const Phase& p) {
        const double drained = p.flood.accepted - p.waiting;
        table.add({name, "-", "-", "-", "-", fixed(p.cpu * 1000, 0) + " ms",
                   fixed(p.cpu / seconds * 100, 2) + " %", mb(p.flood.offered),
                   mb(p.flood.accepted), mb(drained), fixed(p.waiting, 0) + " B",
                   fixed(static_cast<double>(p.growthKb) / 1024, 1) + " MB"});
    };
    knobRow("panel, knob turned, quiet board", quiet);
    knobRow("panel, knob turned, flood", flooded);
    floodRow("panel, flood", flood);
    floodRow("floor, flood", bare);
    table.print();

    const double share = flood.cpu / seconds * 100;
    const double watchedShare = watched.cpu / seconds * 100;
    std::printf("\nThe same flood with the traffic monitor open, a press of 生成指令 every "
                "100 ms: %zu presses, from the press to its callback median %s, p99 %s, max "
                "%s; the program %s %% of a core\n",
                watched.made, ms(watched.latency.median).c_str(), ms(watched.latency.p99).c_str(),
                ms(watched.latency.max).c_str(), fixed(watchedShare, 2).c_str());
    verdict("flood, monitor open: every press takes effect within 50 ms", watched.latency.max <= 50,
            ms(watched.latency.max) + " at most");
    verdict("flood, monitor open: a press takes effect within 3 ms at p99",
            watched.latency.p99 <= 3.0, ms(watched.latency.p99));
    verdict("flood, monitor open: under 10 % of a core", watchedShare < 10,
            fixed(watchedShare, 2) + " %");
    verdict("flood: knob frames out within 5 ms at p99", flooded.latency.p99 <= 5.0,
            ms(flooded.latency.p99));
    verdict("flood: under 10 % of a core", share < 10, fixed(share, 2) + " %");
    const double ratio = flood.cpu / bare.cpu;
    verdict("flood: the panel within 1.5 times the bare QSerialPort's CPU", ratio <= 1.5,
            fixed(ratio, 2) + " times");
    const bool drained = flood.flood.accepted >= flood.flood.offered - 1 && flood.waiting == 0;
    verdict("flood: every byte the board sent was taken and drained", drained,
            mb(flood.flood.accepted - flood.waiting) + " of " + mb(flood.flood.offered));
    return 0;
}
