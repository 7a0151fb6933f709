// Run-timer accuracy: an automatic run at 0.05 s and at 1 s, each tick
// timed as the run timer's callback is entered and set against its due time,
// against a bare precise QTimer at the same periods, timed as its slot is
// entered. The four run at once, each in a process of its own, so they
// share the same conditions without sharing an event loop.
//
//   bench_timer [ticks]    ticks of each timer, 1000 by default

#include "harness.h"
#include "steps.h"

#include "app/shell.h"
#include "panel/controls.h"
#include "panel/state.h"
#include "rte/ui.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QTimer>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/wait.h>

using namespace bench;

namespace {

// The figures of one timer from the times its ticks arrived: each tick's
// error is how late it came against its own due time, start + k periods.
std::map<std::string, double> accuracy(Clock::time_point start, double periodMs,
                                       const std::vector<Clock::time_point>& ticks) {
    std::vector<double> error, absError;
    double late = 0;
    for (std::size_t k = 0; k < ticks.size(); ++k) {
        late = toMs(ticks[k] - start) - periodMs * static_cast<double>(k + 1);
        error.push_back(late);
        absError.push_back(std::fabs(late));
    }
    const Summary e = summarize(error);
    const Summary a = summarize(absError);
    return {{"ticks", static_cast<double>(ticks.size())},
            {"mean", e.mean},
            {"median", e.median},
            {"p99", a.p99},
            {"max", a.max},
            {"drift", late}};
}

// Records the time of each tick and quits the loop after the last.
class Ticks {
public:
    Ticks(QEventLoop& loop, int count) : loop_(loop), count_(count) {
        times_.reserve(static_cast<std::size_t>(count));
    }
    void tick() {
        const Clock::time_point now = Clock::now();
        if (times_.size() < static_cast<std::size_t>(count_))
            times_.push_back(now);
        if (times_.size() == static_cast<std::size_t>(count_))
            loop_.quit();
    }
    const std::vector<Clock::time_point>& times() const { return times_; }

private:
    QEventLoop& loop_;
    int count_;
    std::vector<Clock::time_point> times_;
};

int panelChild(char** argv, double period, int count) {
    StepFolder folder(benchSteps());
    startPanel(argv, true);
    Board board;
    board.create();
    board.startReading();
    linkUp(board);
    QEventLoop loop;
    Ticks ticks(loop, count);
    observeCallbacks([&ticks](int control, int event) {
        if (control == PANEL_RUNTIMER && event == EVENT_TIMER_TICK)
            ticks.tick();
    });
    SetCtrlVal(panelHandle, PANEL_PERIOD, period);
    const Clock::time_point start = Clock::now();
    click(PANEL_GO);
    loop.exec();
    click(PANEL_GO);
    board.stopReading();
    report(accuracy(start, period * 1000, ticks.times()));
    return 0;
}

int bareChild(int argc, char** argv, double period, int count) {
    QCoreApplication app(argc, argv);
    QEventLoop loop;
    Ticks ticks(loop, count);
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(static_cast<int>(std::lround(period * 1000)));
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ticks.tick(); });
    const Clock::time_point start = Clock::now();
    timer.start();
    loop.exec();
    timer.stop();
    report(accuracy(start, period * 1000, ticks.times()));
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc == 5 && std::strcmp(argv[1], "--child") == 0) {
        const double period = std::atof(argv[3]);
        const int ticks = std::atoi(argv[4]);
        return std::strcmp(argv[2], "panel") == 0 ? panelChild(argv, period, ticks)
                                                  : bareChild(argc, argv, period, ticks);
    }
    const int ticks = argc > 1 ? std::atoi(argv[1]) : 1000;
    if (ticks <= 0)
        fail("usage: bench_timer [ticks]");

    const std::string self = selfPath();
    const std::string n = std::to_string(ticks);
    const char* periods[] = {"0.05", "1"};
    std::vector<std::vector<std::string>> commands;
    for (const char* p : periods) {
        commands.push_back({self, "--child", "panel", p, n});
        commands.push_back({self, "--child", "bare", p, n});
    }
    std::printf("Run-timer accuracy: %d ticks at 0.05 s and at 1 s (%s); the panel's automatic "
                "run and a bare precise QTimer, all four at once, each in its own process\n",
                ticks,
                ticks == 1000 ? "the full run"
                              : "A SHORT RUN, not the 1000 ticks the "
                                "target is set for");
    std::printf("(a tick's time: when the run timer's callback, or the bare timer's slot, is "
                "entered; error: how late each tick comes against its due time, start + k x "
                "period; drift: the last tick's error)\n");
    std::fflush(stdout);
    const std::vector<ChildResult> results = runTogether(commands);

    Table table({"period", "timer", "ticks", "mean error", "median error", "p99 |error|",
                 "max |error|", "drift after last"});
    bool met = true;
    std::string note;
    for (std::size_t i = 0; i < results.size(); ++i) {
        if (!WIFEXITED(results[i].status) || WEXITSTATUS(results[i].status) != 0)
            fail("a timer run failed");
        const auto f = figures(results[i].output);
        const bool panel = i % 2 == 0;
        const auto ms = [](double v) { return fixed(v, 3) + " ms"; };
        table.add({std::string(periods[i / 2]) + " s", panel ? "panel run timer" : "bare QTimer",
                   fixed(f.at("ticks"), 0), ms(f.at("mean")), ms(f.at("median")),
                   ms(f.at("p99")), ms(f.at("max")), ms(f.at("drift"))});
        if (panel) {
            // A drift within what one tick may be off by: late ticks do not add up.
            const bool ok = f.at("p99") < 1.0 && std::fabs(f.at("drift")) < 1.0;
            if (!ok)
                note += std::string(note.empty() ? "" : "; ") + periods[i / 2] + " s: p99 " +
                        ms(f.at("p99")) + ", drift " + ms(f.at("drift"));
            met = met && ok;
        }
    }
    table.print();
    verdict("run timer: each tick within 1 ms of its due time at p99, and the last within 1 ms "
            "(no accumulation)",
            met,
            ticks == 1000  ? note
            : note.empty() ? "short run"
                           : "short run; " + note);
    return 0;
}
