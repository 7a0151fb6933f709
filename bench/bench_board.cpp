// The simulated board's window during the fastest automatic run: the whole
// program (panel and board, as it starts) playing twenty moving steps every
// 0.05 s on the simulated board with its window up, against the panel alone
// playing the same steps on a bare pseudo-terminal. Each runs in a process
// of its own, the two taking turns. In the whole program every event the
// board's objects receive (its window and servo views, their repaints, its
// line and timers) is timed on the thread's CPU clock: the board's own
// share. Each servo view's repaints while its servo moves give the
// animation's rate; once the run has stopped and the servos stand still,
// the board should cost nothing at all.
//
// Last, runs of empty steps: what a tick costs the panel alone when it has
// nothing to send, beside two minimal Qt programs showing the same form
// (minimal_tick), all three taking turns: the tick as it was while the step
// list's size followed its contents (the reference), and a tick that only
// reads the step file and repaints one label (the floor).
//
//   bench_board [seconds [pairs]]    of each run, 10 by default (the empty
//                                    steps' runs half as long); 5 pairs

#include "harness.h"
#include "steps.h"

#include "board/simboard.h"
#include "board/window.h"
#include "panel/controls.h"
#include "panel/state.h"
#include "rte/rs232.h"
#include "rte/ui.h"

#include <QApplication>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sys/wait.h>
#include <utility>

using namespace bench;

namespace {

double threadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Times the events that go to the board: the outermost one of each nest, so
// that a repaint's events inside its update request are not counted twice.
class TimingApplication : public QApplication {
public:
    using QApplication::QApplication;
    board::BoardWindow* board = nullptr;
    // Asked once: asking for every event the program receives cost more
    // than the rest of the sorting, and the whole program's figure counts
    // that sorting too.
    QWindow* boardHandle = nullptr;
    bool counting = false;
    double boardSeconds = 0;
    long boardEvents = 0;

    bool notify(QObject* receiver, QEvent* event) override {
        if (!counting || inside_ || !ofBoard(receiver))
            return QApplication::notify(receiver, event);
        inside_ = true;
        const double start = threadCpuSeconds();
        const bool result = QApplication::notify(receiver, event);
        boardSeconds += threadCpuSeconds() - start;
        ++boardEvents;
        inside_ = false;
        return result;
    }

private:
    bool ofBoard(const QObject* o) const {
        if (!board)
            return false;
        if (o == boardHandle)
            return true;
        for (; o; o = o->parent())
            if (o == board || o == &board->device())
                return true;
        return false;
    }
    bool inside_ = false;
};

// Counts each servo view's repaints and the gaps between them while its
// servo is moving.
class ServoWatch : public QObject {
public:
    explicit ServoWatch(board::BoardWindow* window) : window_(window) {
        for (QWidget* w : window->findChildren<QWidget*>()) {
            const QString name = w->accessibleName();
            if (name.startsWith(QStringLiteral("舵机 "))) {
                const int channel = name.mid(3).toInt();
                views_[w] = channel;
                w->installEventFilter(this);
            }
        }
        if (views_.size() != 6)
            fail("the board's window does not show six servo views");
    }
    bool counting = false;
    long paints = 0;
    std::vector<double> gapsMs; // between repaints of a view whose servo was moving

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint || !counting)
            return false;
        const auto it = views_.find(static_cast<QWidget*>(watched));
        if (it == views_.end())
            return false;
        ++paints;
        const int channel = it->second;
        const Clock::time_point now = Clock::now();
        if (movingAt_[channel] && last_[channel] != Clock::time_point{})
            gapsMs.push_back(toMs(now - last_[channel]));
        last_[channel] = now;
        movingAt_[channel] = window_->servo(channel).moving();
        return false;
    }

private:
    board::BoardWindow* window_;
    std::map<QWidget*, int> views_;
    Clock::time_point last_[6] = {};
    bool movingAt_[6] = {};
};

void runSteps(int seconds) {
    SetCtrlVal(panelHandle, PANEL_PERIOD, 0.05);
    click(PANEL_GO);
    spin(seconds * 1000);
    click(PANEL_GO);
}

// The panel alone: its steps go to a bare pseudo-terminal read by a thread
// of this program, whose time is left out. With empty, every step is empty:
// a tick then costs what the run itself costs.
int aloneChild(char** argv, int seconds, bool empty) {
    StepFolder folder(empty ? std::vector<std::string>(20) : benchSteps());
    startPanel(argv, true);
    Board board;
    board.create();
    board.startReading();
    linkUp(board);
    spin(500);
    const Usage thread = threadUsage();
    const Usage process = processUsage();
    const Usage reader = board.readerUsage();
    // Ticks are counted from the first to the last, so that what GO and
    // STOP do to the panel is left out.
    long ticks = 0;
    Usage atFirst, atLast;
    observeCallbacks([&](int control, int event) {
        if (control != PANEL_RUNTIMER || event != EVENT_TIMER_TICK)
            return;
        (ticks++ == 0 ? atFirst : atLast) = threadUsage();
    });
    runSteps(seconds);
    observeCallbacks(nullptr);
    const double panel = threadUsage().cpuSeconds - thread.cpuSeconds;
    const double all = processUsage().cpuSeconds - process.cpuSeconds -
                       (board.readerUsage().cpuSeconds - reader.cpuSeconds);
    board.stopReading();
    report({{"thread", panel},
            {"process", all},
            {"bytes", static_cast<double>(board.received())},
            {"ticks", static_cast<double>(ticks - 1)},
            {"tickthread", atLast.cpuSeconds - atFirst.cpuSeconds}});
    return 0;
}

// The whole program on its simulated board, connected with the Link button.
int boardChild(int argc, char** argv, int seconds) {
    TimingApplication app(argc, argv);
    StepFolder folder(benchSteps());
    startPanel(argv);
    board::BoardWindow* window = board::SimulatedBoardWindow();
    if (!window || SetCtrlVal(panelHandle, PANEL_COMPORT, SimulatedBoardPort()) < 0)
        fail("there is no simulated board");
    click(PANEL_LINK);
    spin(1000); // the board's window shown and painted
    if (!window->isVisible())
        fail("the board's window did not appear");
    app.board = window;
    app.boardHandle = window->windowHandle();
    ServoWatch watch(window);

    app.counting = watch.counting = true;
    const Usage thread = threadUsage();
    const Usage process = processUsage();
    runSteps(seconds);
    const double panel = threadUsage().cpuSeconds - thread.cpuSeconds;
    const double all = processUsage().cpuSeconds - process.cpuSeconds;
    const double boardCpu = app.boardSeconds;
    watch.counting = false;

    // Stopped: the servos reach their last targets, then stand still.
    for (int k = 0; k < 200; ++k) {
        bool moving = false;
        for (int c = 0; c < 6; ++c)
            moving = moving || window->servo(c).moving();
        if (!moving)
            break;
        spin(50);
    }
    // The bytes per second shown fall to zero a second after the last byte.
    spin(1500);
    const double stillSeconds = 5;
    app.boardSeconds = 0;
    app.boardEvents = 0;
    const Usage before = processUsage();
    long wakes = 0;
    {
        WakeCounter counter;
        spin(static_cast<int>(stillSeconds * 1000));
        wakes = counter.count();
    }
    const double stillCpu = processUsage().cpuSeconds - before.cpuSeconds;

    const Summary gaps = summarize(watch.gapsMs);
    double movingMs = 0;
    for (double g : watch.gapsMs)
        movingMs += g;
    report({{"thread", panel},
            {"process", all},
            {"board", boardCpu},
            {"paints", static_cast<double>(watch.paints)},
            {"rate", movingMs > 0 ? static_cast<double>(gaps.count) / (movingMs / 1000) : 0},
            {"gapmedian", gaps.median},
            {"gapp99", gaps.p99},
            {"stillboard", app.boardSeconds},
            {"stillevents", static_cast<double>(app.boardEvents)},
            {"stillwakes", static_cast<double>(wakes)},
            {"stillcpu", stillCpu},
            {"stillseconds", stillSeconds},
            {"frames", static_cast<double>(window->device().reader().groups())}});
    return 0;
}

std::map<std::string, double> runChild(const std::vector<std::string>& command) {
    const std::vector<ChildResult> r = runTogether({command});
    if (!WIFEXITED(r[0].status) || WEXITSTATUS(r[0].status) != 0)
        fail("a run of " + command[2] + " failed");
    return figures(r[0].output);
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc == 4 && std::strcmp(argv[1], "--child") == 0) {
        const int seconds = std::atoi(argv[3]);
        const std::string kind = argv[2];
        return kind == "board" ? boardChild(argc, argv, seconds)
                               : aloneChild(argv, seconds, kind == "empty");
    }
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
    const int pairs = argc > 2 ? std::atoi(argv[2]) : 5;
    if (seconds <= 0 || pairs <= 0)
        fail("usage: bench_board [seconds [pairs]]");
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        std::printf("(no X server: the windows are painted offscreen)\n");
    const std::string self = selfPath();
    const std::string s = std::to_string(seconds);
    // The two take turns, so that both meet the machine as it is.
    std::map<std::string, double> alone, whole;
    std::vector<double> ratios;
    double stillEvents = 0, stillWakes = 0;
    for (int k = 0; k < pairs; ++k) {
        const auto a = runChild({self, "--child", "alone", s});
        const auto w = runChild({self, "--child", "board", s});
        ratios.push_back(w.at("process") / a.at("process"));
        for (const auto& [key, value] : a)
            alone[key] += value;
        for (const auto& [key, value] : w)
            whole[key] += value;
        stillEvents = std::max(stillEvents, w.at("stillevents"));
        stillWakes = std::max(stillWakes, w.at("stillwakes"));
    }
    // The empty ticks: the panel, the tick as it was and the floor take
    // turns. The minimal programs read the steps of this folder.
    const std::string half = std::to_string(std::max(1, seconds / 2));
    struct TickRun {
        explicit TickRun(std::vector<std::string> c) : command(std::move(c)) {}
        std::vector<std::string> command;
        double seconds = 0; // of the thread, from the first tick to the last
        double ticks = 0;
        std::vector<double> perTick; // ms, run by run
    };
    TickRun panelTicks({self, "--child", "empty", half});
    TickRun asItWas({MINIMAL_TICK, KESTRAP_FORM, "list", half});
    TickRun floorTicks({MINIMAL_TICK, KESTRAP_FORM, "label", half});
    {
        const StepFolder emptySteps(std::vector<std::string>(20));
        for (int k = 0; k < pairs; ++k)
            for (TickRun* run : {&panelTicks, &asItWas, &floorTicks}) {
                const auto r = runChild(run->command);
                run->seconds += r.at("tickthread");
                run->ticks += r.at("ticks");
                run->perTick.push_back(r.at("tickthread") / r.at("ticks") * 1000);
            }
    }

    std::printf("The board's window during the fastest run: twenty moving steps every 0.05 s "
                "for %d s, the whole program on its simulated board with the window up, and the "
                "panel alone on a bare pseudo-terminal, taking turns, %d runs of each\n",
                seconds, pairs);
    std::printf("(process: every thread of the program; board: the events its window, servo "
                "views, line and timers received, timed on the CPU clock; shares of all runs "
                "together)\n");
    const double total = static_cast<double>(seconds) * pairs;
    const auto share = [&](double cpu) { return fixed(cpu / total * 100, 2) + " %"; };
    Table table({"program", "process", "user-interface thread", "the board's share",
                 "servo repaints", "while moving", "gap median", "gap p99"});
    table.add({"panel alone, bare port", share(alone.at("process")), share(alone.at("thread")), "-",
               "-", "-", "-", "-"});
    table.add({"whole program, board window up", share(whole.at("process")),
               share(whole.at("thread")), share(whole.at("board")), fixed(whole.at("paints"), 0),
               fixed(whole.at("rate") / pairs, 1) + " a second",
               fixed(whole.at("gapmedian") / pairs, 1) + " ms",
               fixed(whole.at("gapp99") / pairs, 1) + " ms"});
    table.print();
    const auto [lowest, highest] = std::minmax_element(ratios.begin(), ratios.end());
    std::printf("The whole program against the panel alone, run by run: %s to %s times\n",
                fixed(*lowest, 2).c_str(), fixed(*highest, 2).c_str());
    const double still = whole.at("stillseconds") / pairs;
    std::printf("Once stopped and the servos stand still, for %.0f s after each run: the board "
                "%s a run in %.0f events at most, the program %s of a core, the event loop woke %.0f "
                "times at most\n",
                still, (fixed(whole.at("stillboard") / pairs * 1000, 2) + " ms").c_str(), stillEvents,
                (fixed(whole.at("stillcpu") / (still * pairs) * 100, 4) + " %").c_str(),
                stillWakes);
    std::printf("\nRuns of empty steps every 0.05 s for %s s, taking turns, %d runs of each: "
                "the user-interface thread's CPU time a tick, from the first tick to the last\n",
                half.c_str(), pairs);
    std::printf("(the tick as it was and the floor: minimal Qt programs showing the same form; "
                "as it was, the step list's size followed its contents, so that moving its mark "
                "laid the window out again and drew every item)\n");
    Table ticks({"program", "a tick", "run by run", "ticks"});
    const auto perTickOf = [](const TickRun& run) { return run.seconds / run.ticks * 1000; };
    for (const auto& [name, run] :
         {std::pair<const char*, const TickRun*>{"panel alone", &panelTicks},
          {"the tick as it was (reference)", &asItWas},
          {"floor: reads the step file, repaints a label", &floorTicks}}) {
        const auto [low, high] = std::minmax_element(run->perTick.begin(), run->perTick.end());
        ticks.add({name, fixed(perTickOf(*run), 3) + " ms",
                   fixed(*low, 3) + " to " + fixed(*high, 3) + " ms", fixed(run->ticks, 0)});
    }
    ticks.print();
    const double perTick = perTickOf(panelTicks);
    const double target = perTickOf(asItWas) / 10;
    // The figure first set as the target: a tenth of what the tick cost on
    // another machine, measured from outside.
    std::printf("A tenth of the tick as it was: %s ms; the floor %s ms (the target once taken "
                "from another machine: 0.28 ms)\n",
                fixed(target, 3).c_str(), fixed(perTickOf(floorTicks), 3).c_str());

    const double ratio = whole.at("process") / alone.at("process");
    verdict("fastest run: the whole program within 2 times the panel alone on a bare port",
            ratio <= 2.0, fixed(ratio, 2) + " times");
    const double boardShare = whole.at("board") / total * 100;
    verdict("fastest run: the board's window under 3 % of a core", boardShare < 3.0,
            fixed(boardShare, 2) + " %");
    verdict("fastest run: the servos animate at 30 updates a second or more while they move",
            whole.at("rate") / pairs >= 30, fixed(whole.at("rate") / pairs, 1) + " a second");
    // The spin that measures wakes the loop at its end, once or twice.
    verdict("once the servos stand still the board costs nothing",
            stillEvents == 0 && stillWakes <= 2,
            fixed(stillEvents, 0) + " events, " + fixed(stillWakes, 0) + " wake-ups at most");
    verdict("a run tick with an empty step costs at most a tenth of the tick as it was",
            perTick <= target,
            fixed(perTick, 3) + " ms against " + fixed(target, 3) + " ms (floor " +
                fixed(perTickOf(floorTicks), 3) + " ms)");
    return 0;
}
