// Idle cost: the panel with the link up and no input for a while, against a
// bare Qt program that shows the same form with a serial port open, both at
// once, each in a process of its own: CPU time, how often the event loop
// woke up, voluntary context switches, and callbacks of ours that ran. With
// an X server, the real program runs alongside (link down, as it starts),
// watched from outside, so that whatever it starts besides the panel counts.
//
//   bench_idle [seconds]    30 by default

#include "harness.h"
#include "minimal_loader.h"

#include <QApplication>
#include <QFile>
#include <QSerialPort>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#ifdef KESTRAP_BENCH_XCB
#include <xcb/xcb.h>
#endif

using namespace bench;

namespace {

// Without a window manager the window shown last takes the keyboard focus,
// and a focused text field blinks its caret at the desktop's flash time, two
// repaints a second that are the toolkit's and no poll of ours. Which of the
// windows ends up focused depends on which maps last; with the focus taken
// away from all of them the figures do not depend on that race.
void dropKeyboardFocus() {
#ifdef KESTRAP_BENCH_XCB
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (!xcb_connection_has_error(c)) {
        xcb_set_input_focus(c, XCB_INPUT_FOCUS_NONE, XCB_NONE, XCB_CURRENT_TIME);
        // A round trip: the request has been carried out when it returns.
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }
    xcb_disconnect(c);
#endif
}

// Measures this process over the idle time; nothing of the benchmark's own
// runs meanwhile (the board reads nothing: nothing is sent).
std::map<std::string, double> idleFor(int seconds) {
    spin(1000); // start-up settles
    const long callbacks = callbacksRun();
    const Usage before = processUsage();
    WakeCounter wakes;
    spin(seconds * 1000);
    const Usage after = processUsage();
    return {{"cpu", after.cpuSeconds - before.cpuSeconds},
            {"wakeups", static_cast<double>(wakes.count())},
            {"switches", static_cast<double>(after.voluntarySwitches - before.voluntarySwitches)},
            {"callbacks", static_cast<double>(callbacksRun() - callbacks)}};
}

int panelChild(char** argv, int seconds) {
    startPanel(argv, true);
    Board board;
    board.create();
    linkUp(board);
    report(idleFor(seconds));
    return 0;
}

int floorChild(int argc, char** argv, int seconds) {
    QApplication app(argc, argv);
    QFile file(QStringLiteral(KESTRAP_FORM));
    MinimalLoader loader;
    QWidget* panel = file.open(QIODevice::ReadOnly) ? loader.load(&file) : nullptr;
    if (!panel)
        fail("cannot load the form");
    panel->show();
    Board board;
    board.create();
    QSerialPort port;
    openDiscarding(port, board);
    report(idleFor(seconds));
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc == 4 && std::strcmp(argv[1], "--child") == 0) {
        const int seconds = std::atoi(argv[3]);
        return std::strcmp(argv[2], "panel") == 0 ? panelChild(argv, seconds)
                                                  : floorChild(argc, argv, seconds);
    }
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 30;
    if (seconds <= 0)
        fail("usage: bench_idle [seconds]");
    const std::string self = selfPath();
    const std::string s = std::to_string(seconds);

    // The real program, in a folder of its own, measured over the same time.
    char folder[] = "/tmp/kestrap-bench-XXXXXX";
    const bool display = !qEnvironmentVariableIsEmpty("DISPLAY");
    pid_t program = -1;
    Usage programUsage;
    std::thread sampler;
    if (display) {
        if (!::mkdtemp(folder) || ::chdir(folder) != 0)
            fail("cannot make a working folder");
        ::setenv("XDG_CONFIG_HOME", folder, 1); // the user's settings stay out of it
        program =
            spawn({KESTRAP_EXE}, -1, std::string(folder) + "/stderr.txt", {"QT_QPA_PLATFORM"});
        sampler = std::thread([&] {
            ProcessWatch watch(program);
            // Every window is shown by then, and the others start measuring
            // only a second after they start.
            std::this_thread::sleep_for(std::chrono::milliseconds(800));
            dropKeyboardFocus();
            std::this_thread::sleep_for(std::chrono::milliseconds(700)); // as the others settle
            watch.start();
            std::this_thread::sleep_for(std::chrono::seconds(seconds));
            programUsage = watch.sinceStart();
        });
    }
    const std::vector<ChildResult> results =
        runTogether({{self, "--child", "panel", s}, {self, "--child", "floor", s}});
    if (display) {
        sampler.join();
        int status = 0;
        const bool alive = ::waitpid(program, &status, WNOHANG) == 0;
        ::kill(program, SIGKILL);
        ::waitpid(program, nullptr, 0);
        if (!alive)
            fail(std::string("the program ended early; its messages are in ") + folder);
        std::remove((std::string(folder) + "/stderr.txt").c_str());
        ::rmdir(folder);
    }
    for (const auto& r : results)
        if (!WIFEXITED(r.status) || WEXITSTATUS(r.status) != 0)
            fail("an idle run failed");
    const auto panel = figures(results[0].output);
    const auto bare = figures(results[1].output);

    std::printf("Idle cost: link up, %d s without input; the panel and the floor at once, each "
                "in its own process\n",
                seconds);
    std::printf("(link up by the Link button; the floor: a Qt program showing the same form with "
                "a serial port open on a pseudo-terminal)\n");
    Table table({"program", "CPU", "share of a core", "loop wake-ups", "voluntary switches",
                 "callbacks run"});
    const auto row = [&](const char* name, const std::map<std::string, double>& f, bool ours) {
        table.add({name, fixed(f.at("cpu") * 1000, 1) + " ms",
                   fixed(f.at("cpu") / seconds * 100, 4) + " %", fixed(f.at("wakeups"), 0),
                   fixed(f.at("switches"), 0), ours ? fixed(f.at("callbacks"), 0) : "-"});
    };
    row("panel, link up", panel, true);
    row("floor", bare, false);
    const double programCpu = programUsage.cpuSeconds;
    const long programSwitches = programUsage.voluntarySwitches;
    if (display)
        table.add({"program, link down", fixed(programCpu * 1000, 1) + " ms",
                   fixed(programCpu / seconds * 100, 4) + " %", "-",
                   std::to_string(programSwitches), "-"});
    table.print();
    std::printf("(program: the kestrap executable as it starts, with all it starts, watched from "
                "outside; its switches are of all its threads. No window holds the keyboard "
                "focus: a focused text field blinks its caret, the toolkit's two repaints a "
                "second)\n");
    const double share = panel.at("cpu") / seconds * 100;
    const double programShare = programCpu / seconds * 100;
    verdict("idle: under 0.1 % of a core", share < 0.1 && (!display || programShare < 0.1),
            "panel " + fixed(share, 4) + " %" +
                (display ? ", program " + fixed(programShare, 4) + " %" : ""));
    // The loop wakes once at the end of the measurement; a poll would wake it
    // again and again.
    const double floorSwitches = bare.at("switches");
    const bool quiet = panel.at("callbacks") == 0 &&
                       panel.at("wakeups") <= bare.at("wakeups") + 2 &&
                       (!display || programSwitches <= floorSwitches + 5);
    verdict("idle: nothing polls (no callback ran; the loop woke, and the program's threads "
            "slept and woke, no more often than the floor's, give or take a few)",
            quiet,
            "panel " + fixed(panel.at("wakeups"), 0) + " wake-ups, floor " +
                fixed(bare.at("wakeups"), 0) +
                (display ? "; program " + std::to_string(programSwitches) + " switches, floor " +
                               fixed(floorSwitches, 0)
                         : ""));
    return 0;
}
