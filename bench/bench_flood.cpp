// Flood: the board sends 1 MB/s for 10 s while a knob's frames go out. The
// panel's CPU time (its thread), the bytes drained, and each knob frame's
// latency from the moment its tick fell due to its last byte at the far
// side; against the same frames with a quiet board, and against a bare
// QSerialPort that reads and discards the same flood.
//
//   bench_flood [seconds]    10 by default

#include "harness.h"

#include "app/controls.h"
#include "app/shell.h"
#include "link/frame.h"
#include "rte/rs232.h"
#include "rte/testing.h"
#include "rte/ui.h"

#include <QEventLoop>
#include <QSerialPort>
#include <QTimer>
#include <cmath>
#include <cstdio>
#include <cstdlib>

using namespace bench;

namespace {

enum { TICK_MS = 50, FLOOD_RATE = 1000 * 1000, CHUNK_MS = 1 };

// Ticks of knob 0's repeat timer at the interval a held knob ticks at, each
// with the knob at a new angle. Each is aimed at the moment it falls due, so
// a busy event loop makes it late and the lateness counts.
class KnobTicks {
  public:
    explicit KnobTicks(int count) : count_(count) {}

    // Runs them all; returns the times they fell due.
    std::vector<Clock::time_point> run() {
        SetCtrlAttribute(panelHandle, PANEL_TIMER0, ATTR_INTERVAL, 3600.0);
        SetCtrlAttribute(panelHandle, PANEL_TIMER0, ATTR_ENABLED, 1);
        start_ = Clock::now();
        schedule();
        loop_.exec();
        return due_;
    }

  private:
    Clock::time_point dueOf(std::size_t k) const {
        return start_ + std::chrono::milliseconds(TICK_MS * static_cast<long>(k + 1));
    }
    void schedule() {
        const auto wait = dueOf(due_.size()) - Clock::now();
        // Rounded up: the tick never comes before it is due.
        const auto ms = std::chrono::ceil<std::chrono::milliseconds>(wait);
        QTimer::singleShot(std::max<long>(0, ms.count()), Qt::PreciseTimer, [this] { tick(); });
    }
    void tick() {
        angle_ = angle_ % 180 + 1;
        SetCtrlVal(panelHandle, PANEL_ANGLE0, angle_);
        rte::fireTimer(panelHandle, PANEL_TIMER0);
        due_.push_back(dueOf(due_.size()));
        if (static_cast<int>(due_.size()) < count_)
            schedule();
        else
            loop_.quit();
    }

    int count_;
    int angle_ = 0;
    Clock::time_point start_;
    std::vector<Clock::time_point> due_;
    QEventLoop loop_;
};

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
    const auto due = KnobTicks(ticks).run();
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
    port.setPortName(QString::fromStdString(board.device()));
    if (!port.open(QIODevice::ReadWrite) || !port.setBaudRate(9600))
        fail("cannot open the serial port");
    QObject::connect(&port, &QSerialPort::readyRead, [&port] { port.readAll(); });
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

std::string mb(double bytes) {
    return fixed(bytes / 1e6, 2) + " MB";
}

} // namespace

int main(int argc, char* argv[]) {
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
    if (seconds <= 0)
        fail("usage: bench_flood [seconds]");
    const int ticks = seconds * 1000 / TICK_MS;

    startPanel(argv);
    Board board;
    board.create();
    board.startReading();
    const std::string how = linkUp(board);

    const Phase quiet = knobPhase(board, ticks, false);
    const Phase flood = knobPhase(board, ticks, true);
    const Phase bare = barePhase(seconds);
    board.stopReading();

    std::printf("Flood: the board sends 1 MB/s for %d s (1 kB every millisecond) while knob 0 "
                "ticks every %d ms with a new angle\n",
                seconds, TICK_MS);
    std::printf("(link up by %s; latency: from the moment a tick fell due to its frame's last "
                "byte at the far side; CPU: the user-interface thread; floor: a bare "
                "QSerialPort reading and discarding the same flood)\n",
                how.c_str());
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
    const bool drained = flood.flood.accepted >= flood.flood.offered - 1 && flood.waiting == 0;
    verdict("flood: every byte the board sent was taken and drained", drained,
            mb(flood.flood.accepted - flood.waiting) + " of " + mb(flood.flood.offered));
    return 0;
}
