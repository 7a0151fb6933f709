// Idle cost, in two parts.
//
// Side by side, no window holding the keyboard focus: the panel with the link
// up on a bare pseudo-terminal, the panel with the link up on its simulated
// board (the board's window shown), and a bare Qt program that shows the
// same form with a serial port open, each in a process of its own, for the
// same time: CPU time, how often the event loop woke up, voluntary context
// switches, and callbacks of ours that ran. With an X server, the real
// program runs alongside (link down, as it starts), watched from outside, so
// that whatever it starts besides the panel counts.
//
// With the keyboard focus where it lands: the real program as it starts,
// and the minimal Qt program showing the same form with a port field that
// can be typed into and shows a port's name, each alone with the X server's
// input focus on its
// window, taking turns a few times, watched from outside. The focus lands in
// the port field of both, whose caret blinks.
//
//   bench_idle [seconds]    of the first part and of each turn, 30 by default

#include "harness.h"
#include "minimal_loader.h"

#include "board/simboard.h"
#include "board/window.h"
#include "panel/controls.h"
#include "panel/state.h"
#include "rte/rs232.h"
#include "rte/ui.h"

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

// The focused programs each run this many times for the time given: a
// caret's blinking costs so little that one run's figure is mostly chance.
constexpr int kFocusTurns = 4;

// Without a window manager the window shown last takes the keyboard focus,
// and a focused text field blinks its caret at the desktop's flash time, two
// repaints a second that are the toolkit's and no poll of ours. Which of the
// windows ends up focused depends on which maps last; with the focus taken
// away from all of them the figures do not depend on that race.
#ifdef KESTRAP_BENCH_XCB
// A connection to the X server, or null. A server busy starting a program's
// window now and then refuses one: it is asked again.
xcb_connection_t* connectToX() {
    for (int tries = 0; tries < 20; ++tries) {
        xcb_connection_t* c = xcb_connect(nullptr, nullptr);
        if (!xcb_connection_has_error(c))
            return c;
        xcb_disconnect(c);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return nullptr;
}
#endif

void dropKeyboardFocus() {
#ifdef KESTRAP_BENCH_XCB
    if (xcb_connection_t* c = connectToX()) {
        xcb_set_input_focus(c, XCB_INPUT_FOCUS_NONE, XCB_NONE, XCB_CURRENT_TIME);
        // A round trip: the request has been carried out when it returns.
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        xcb_disconnect(c);
    }
#endif
}

// Gives the keyboard focus to the process's mapped window, as a window
// manager does to a window that opens; false when it shows none in time.
bool focusWindowOf(pid_t pid) {
#ifdef KESTRAP_BENCH_XCB
    xcb_connection_t* c = connectToX();
    if (!c)
        return false;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const char name[] = "_NET_WM_PID";
    auto* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof name - 1, name), nullptr);
    const xcb_atom_t pidAtom = atom ? atom->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(atom);
    bool focused = false;
    for (int tries = 0; tries < 200 && !focused; ++tries) {
        auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
        const int n = tree ? xcb_query_tree_children_length(tree) : 0;
        const xcb_window_t* children = tree ? xcb_query_tree_children(tree) : nullptr;
        for (int i = 0; i < n && !focused; ++i) {
            auto* attributes = xcb_get_window_attributes_reply(
                c, xcb_get_window_attributes(c, children[i]), nullptr);
            auto* property = xcb_get_property_reply(
                c, xcb_get_property(c, 0, children[i], pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
            const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
            const bool ours = property && xcb_get_property_value_length(property) == 4 &&
                              static_cast<pid_t>(
                                  *static_cast<uint32_t*>(xcb_get_property_value(property))) == pid;
            if (viewable && ours) {
                xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, children[i], XCB_CURRENT_TIME);
                std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
                focused = true;
            }
            std::free(attributes);
            std::free(property);
        }
        std::free(tree);
        if (!focused)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    xcb_disconnect(c);
    return focused;
#else
    (void)pid;
    return false;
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

// The link up on the simulated board, with the Link button: the board's
// window shows, and hears no more of the panel while nothing is sent.
int boardChild(char** argv, int seconds) {
    startPanel(argv, true);
    board::BoardWindow* window = board::SimulatedBoardWindow();
    if (!window || SetCtrlVal(panelHandle, PANEL_COMPORT, SimulatedBoardPort()) < 0)
        fail("there is no simulated board");
    click(PANEL_LINK);
    int up = 0;
    GetCtrlVal(panelHandle, PANEL_LINKLED, &up);
    if (up == 0)
        fail("the Link button did not connect to the simulated board");
    spin(500);
    if (!window->isVisible())
        fail("the board's window did not appear");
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

// A program as it starts, alone, the input focus given to its window: what
// all its threads used over the time.
Usage focusedRun(const std::vector<std::string>& command, int seconds, const char* folder) {
    const pid_t pid = spawn(command, -1, std::string(folder) + "/stderr.txt", {"QT_QPA_PLATFORM"});
    if (!focusWindowOf(pid)) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        fail(command[0] + " showed no window to focus; its messages are in " + folder);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1500)); // it settles
    ProcessWatch watch(pid);
    watch.start();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const Usage used = watch.sinceStart();
    int status = 0;
    const bool alive = ::waitpid(pid, &status, WNOHANG) == 0;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    if (!alive)
        fail(command[0] + " ended early; its messages are in " + folder);
    return used;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc == 4 && std::strcmp(argv[1], "--child") == 0) {
        const int seconds = std::atoi(argv[3]);
        if (std::strcmp(argv[2], "panel") == 0)
            return panelChild(argv, seconds);
        if (std::strcmp(argv[2], "board") == 0)
            return boardChild(argv, seconds);
        return floorChild(argc, argv, seconds);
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
    const std::vector<ChildResult> results = runTogether({{self, "--child", "panel", s},
                                                          {self, "--child", "board", s},
                                                          {self, "--child", "floor", s}});
    Usage focusedProgram, focusedFloor;
    if (display) {
        sampler.join();
        int status = 0;
        const bool alive = ::waitpid(program, &status, WNOHANG) == 0;
        ::kill(program, SIGKILL);
        ::waitpid(program, nullptr, 0);
        if (!alive)
            fail(std::string("the program ended early; its messages are in ") + folder);
        // In turns, so that both meet the machine's changing load alike.
        for (int turn = 0; turn < kFocusTurns; ++turn) {
            const Usage p = focusedRun({KESTRAP_EXE}, seconds, folder);
            const Usage f =
                focusedRun({MINIMAL_PANEL, KESTRAP_FORM, "--editable-port"}, seconds, folder);
            focusedProgram.cpuSeconds += p.cpuSeconds;
            focusedProgram.voluntarySwitches += p.voluntarySwitches;
            focusedFloor.cpuSeconds += f.cpuSeconds;
            focusedFloor.voluntarySwitches += f.voluntarySwitches;
        }
        std::remove((std::string(folder) + "/stderr.txt").c_str());
        ::rmdir(folder);
    }
    for (const auto& r : results)
        if (!WIFEXITED(r.status) || WEXITSTATUS(r.status) != 0)
            fail("an idle run failed");
    const auto panel = figures(results[0].output);
    const auto onBoard = figures(results[1].output);
    const auto bare = figures(results[2].output);

    std::printf("Idle cost: link up, %d s without input; the panel (on a bare port and on its "
                "simulated board) and the floor at once, each in its own process\n",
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
    row("panel, link up on its board", onBoard, true);
    row("floor", bare, false);
    const double programCpu = programUsage.cpuSeconds;
    const long programSwitches = programUsage.voluntarySwitches;
    const auto outside = [&](const char* name, const Usage& u) {
        table.add({name, fixed(u.cpuSeconds * 1000, 1) + " ms",
                   fixed(u.cpuSeconds / seconds * 100, 4) + " %", "-",
                   std::to_string(u.voluntarySwitches), "-"});
    };
    if (display)
        outside("program, link down", programUsage);
    table.print();
    std::printf("(program: the kestrap executable as it starts, with all it starts, watched from "
                "outside; its switches are of all its threads. No window holds the keyboard "
                "focus here)\n");
    const double share = panel.at("cpu") / seconds * 100;
    const double boardShare = onBoard.at("cpu") / seconds * 100;
    const double programShare = programCpu / seconds * 100;
    verdict("idle: under 0.1 % of a core",
            share < 0.1 && boardShare < 0.1 && (!display || programShare < 0.1),
            "panel " + fixed(share, 4) + " %, on its board " + fixed(boardShare, 4) + " %" +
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
    verdict("idle on its board: no wake-up of ours (no callback ran, and the loop woke no more "
            "often than the floor's)",
            onBoard.at("callbacks") == 0 && onBoard.at("wakeups") <= bare.at("wakeups"),
            fixed(onBoard.at("wakeups"), 0) + " wake-ups, floor " + fixed(bare.at("wakeups"), 0));

    if (!display)
        return 0;
    std::printf("\nIdle with the keyboard focus where it lands, %d s each, alone and taking "
                "turns %d times: the program as it starts and the minimal Qt program with the "
                "same form, whose port field can be typed into\n",
                seconds, kFocusTurns);
    Table focused({"program", "CPU", "share of a core", "voluntary switches"});
    const auto focusRow = [&](const char* name, const Usage& u) {
        focused.add({name, fixed(u.cpuSeconds * 1000, 1) + " ms",
                     fixed(u.cpuSeconds / (seconds * kFocusTurns) * 100, 4) + " %",
                     std::to_string(u.voluntarySwitches)});
    };
    focusRow("program, focus where it lands", focusedProgram);
    focusRow("floor, focus in its port field", focusedFloor);
    const double focusRatio = focusedProgram.cpuSeconds / focusedFloor.cpuSeconds;
    focused.add({"ratio", fixed(focusRatio, 2), "", ""});
    focused.print();
    std::printf("(both watched from outside, all their threads; the port field shows a port's "
                "name and its caret blinks in both)\n");
    verdict("idle with the focus where it lands: within 1.1 times the floor", focusRatio <= 1.1,
            fixed(focusRatio, 2) + " times");
    return 0;
}
