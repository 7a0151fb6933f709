// Idle cost: the panel with the link up and no input for a while, against a
// bare Qt program that shows the same form with a serial port open, both at
// once, each in a process of its own: CPU time, how often the event loop
// woke up, voluntary context switches, and callbacks of ours that ran.
//
//   bench_idle [seconds]    30 by default

#include "harness.h"
#include "minimal_loader.h"

#include <QApplication>
#include <QFile>
#include <QSerialPort>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/wait.h>

using namespace bench;

namespace {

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
    const std::string how = linkUp(board);
    auto f = idleFor(seconds);
    f["linkbutton"] = how == "the Link button" ? 1 : 0;
    report(f);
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
    port.setPortName(QString::fromStdString(board.device()));
    if (!port.open(QIODevice::ReadWrite) || !port.setBaudRate(9600))
        fail("cannot open the serial port");
    QObject::connect(&port, &QSerialPort::readyRead, [&port] { port.readAll(); });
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
    const std::vector<ChildResult> results =
        runTogether({{self, "--child", "panel", s}, {self, "--child", "floor", s}});
    for (const auto& r : results)
        if (!WIFEXITED(r.status) || WEXITSTATUS(r.status) != 0)
            fail("an idle run failed");
    const auto panel = figures(results[0].output);
    const auto bare = figures(results[1].output);

    std::printf("Idle cost: link up, %d s without input; the panel and the floor at once, each "
                "in its own process\n",
                seconds);
    std::printf("(link up by %s; the floor: a Qt program showing the same form with a serial "
                "port open on a pseudo-terminal)\n",
                panel.at("linkbutton") != 0 ? "the Link button"
                                             : "OpenComConfig and comcallback, as connecting does");
    Table table({"program", "CPU", "share of a core", "loop wake-ups", "voluntary switches",
                 "callbacks run"});
    const auto row = [&](const char* name, const std::map<std::string, double>& f, bool ours) {
        table.add({name, fixed(f.at("cpu") * 1000, 1) + " ms",
                   fixed(f.at("cpu") / seconds * 100, 4) + " %", fixed(f.at("wakeups"), 0),
                   fixed(f.at("switches"), 0), ours ? fixed(f.at("callbacks"), 0) : "-"});
    };
    row("kestrap panel", panel, true);
    row("floor", bare, false);
    table.print();
    const double share = panel.at("cpu") / seconds * 100;
    verdict("idle: under 0.1 % of a core", share < 0.1, fixed(share, 4) + " %");
    // The loop wakes once at the end of the measurement; a poll would wake it
    // again and again.
    const bool quiet = panel.at("callbacks") == 0 && panel.at("wakeups") <= bare.at("wakeups") + 2;
    verdict("idle: nothing polls (no callback ran, the loop woke no more often than the floor's)",
            quiet,
            fixed(panel.at("wakeups"), 0) + " wake-ups against " + fixed(bare.at("wakeups"), 0));
    return 0;
}
