// The slow line: the real panel runs 90-byte steps every 0.05 s into a far
// side that reads 960 bytes a second, what a board at 9600 baud takes, for
// a chosen time: the run offers twice what the line carries. It reports
// whether the link stayed up, whether every step the panel sent arrived
// whole and in order, how often the panel said that the period is too short
// (once is right), how many steps a second went out against what the line
// carries, and the most that ever waited to go out.
//
//   kestrap_slowline [minutes]     10 by default
//
// Everything is the program's own: the form, the callbacks, the step files
// in a temporary folder, the buttons pressed as an operator would, a real
// pseudo-terminal as the line. Prints each figure beside its target; exits 1
// when a target is missed.

#include "driving.h"
#include "figures.h"

#include "app/callbacks.h"
#include "app/shell.h"
#include "board/pty.h"
#include "panel/controls.h"
#include "panel/state.h"
#include "rte/rs232.h"
#include "rte/testing.h"
#include "rte/ui.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kPeriod = 0.05;
constexpr int kBaud = 9600;
constexpr int kReadEveryMs = 50;
constexpr int kReadBytes = 48; // 960 bytes a second
constexpr int kSteps = 3;      // 90-byte steps, then a return to the first

std::string stepText(int k) {
    std::string text = "#0P" + std::to_string(10 + 40 * k) + ' ';
    while (text.size() < 90)
        text += "#1090";
    return text.substr(0, 90);
}

// The far side: a thread that reads the line at the board's pace.
struct FarSide {
    PseudoTerminal pty;
    std::thread thread;
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::string got;

    void start() {
        thread = std::thread([this] {
            auto next = Clock::now();
            while (!stop) {
                std::this_thread::sleep_until(next += std::chrono::milliseconds(kReadEveryMs));
                char chunk[kReadBytes];
                const ssize_t n = ::read(pty.masterFd(), chunk, sizeof chunk);
                if (n > 0) {
                    const std::lock_guard<std::mutex> lock(mutex);
                    got.append(chunk, static_cast<std::size_t>(n));
                }
            }
        });
    }
    std::size_t received() {
        const std::lock_guard<std::mutex> lock(mutex);
        return got.size();
    }
    void finish() {
        stop = true;
        if (thread.joinable())
            thread.join();
    }
};

struct Run {
    double minutes = 10;
    FarSide far;
    long long sent = 0;      // bytes the panel sent, as the serial layer reports them
    long long stepsSent = 0; // carriage returns among them
    int noticesShown = 0;
    QStringList notices;
    QStringList popups;
    int mostWaiting = 0;
    int waitingAtStop = 0;
    bool linkUpAtStop = false;
    Clock::time_point goAt, stopAt;
    QString failure;
};

Run run;

using soak::intValue;
using soak::press;

void finish();

void start() {
    Run& r = run;
    const int port = ComPortNumberForDevice(r.far.pty.slavePath().c_str(), "slow far side");
    if (SetCtrlVal(panelHandle, PANEL_COMPORT, port) < 0 ||
        SetCtrlVal(panelHandle, PANEL_PORTSET, kBaud) < 0) {
        // The selector lists the port once it has looked again.
        QTimer::singleShot(100, start);
        return;
    }
    press(PANEL_LINK);
    if (intValue(PANEL_LINKLED) != 1) {
        r.failure = QStringLiteral("the panel did not connect: ") + r.popups.join(' ');
        QuitUserInterface(1);
        return;
    }
    SetCtrlVal(panelHandle, PANEL_PERIOD, kPeriod);
    r.far.start();
    press(PANEL_GO);
    r.goAt = Clock::now();
    if (intValue(PANEL_GOLED) != 1) {
        r.failure = QStringLiteral("GO did not start the run");
        QuitUserInterface(1);
        return;
    }
    // The notice line, looked at ten times a second: a notice is counted and
    // taken away, so that one said again would be counted again.
    auto* watch = new QTimer(qApp);
    auto* notice = static_cast<QLabel*>(rte::controlWidget(panelHandle, PANEL_NOTICE));
    QObject::connect(watch, &QTimer::timeout, [notice] {
        if (!notice->text().isEmpty()) {
            ++run.noticesShown;
            run.notices << notice->text();
            notice->clear();
        }
        run.mostWaiting = std::max(run.mostWaiting, GetOutQLen(ComPort));
        if (intValue(PANEL_LINKLED) != 1 && run.failure.isEmpty())
            run.failure = QStringLiteral("the link went down during the run");
    });
    watch->start(100);
    auto* progress = new QTimer(qApp);
    QObject::connect(progress, &QTimer::timeout, [] {
        const double minutes =
            std::chrono::duration<double>(Clock::now() - run.goAt).count() / 60.0;
        std::printf("  %5.1f min  %lld steps sent, %zu bytes received, link %s\n", minutes,
                    run.stepsSent, run.far.received(), intValue(PANEL_LINKLED) ? "up" : "DOWN");
        std::fflush(stdout);
    });
    progress->start(60000);
    QTimer::singleShot(static_cast<int>(r.minutes * 60000), [watch, progress] {
        watch->stop();
        progress->stop();
        finish();
    });
}

// STOP, then wait for what is still on its way to arrive.
void finish() {
    Run& r = run;
    r.linkUpAtStop = intValue(PANEL_LINKLED) == 1;
    r.waitingAtStop = std::max(0, GetOutQLen(ComPort));
    press(PANEL_GO);
    r.stopAt = Clock::now();
    if (intValue(PANEL_GOLED) != 0)
        r.failure = QStringLiteral("STOP did not end the run");
    auto* drain = new QTimer(qApp);
    auto waited = std::make_shared<int>(0);
    QObject::connect(drain, &QTimer::timeout, [drain, waited] {
        if (static_cast<long long>(run.far.received()) >= run.sent || ++*waited > 300) {
            drain->stop();
            QuitUserInterface(0);
        }
    });
    drain->start(20);
}

int report() {
    Run& r = run;
    r.far.finish();
    if (!r.failure.isEmpty()) {
        std::fprintf(stderr, "slowline: %s\n", qPrintable(r.failure));
        return 1;
    }
    // Every line the far side got against the steps in their order.
    long long whole = 0, wrong = 0;
    std::size_t at = 0;
    const std::string& got = r.far.got;
    for (std::size_t cr; (cr = got.find('\r', at)) != std::string::npos; at = cr + 1) {
        if (got.compare(at, cr - at, stepText(static_cast<int>((whole + wrong) % kSteps))) == 0)
            ++whole;
        else
            ++wrong;
    }
    const std::size_t leftOver = got.size() - at;
    const double seconds = std::chrono::duration<double>(r.stopAt - r.goAt).count();
    const double lineSteps = kBaud / 10.0 / 91.0;
    const double stepsPerSecond = static_cast<double>(r.stepsSent) / seconds;
    const std::vector<soak::Row> rows = {
        {"link at STOP", r.linkUpAtStop ? "up" : "down", "up", r.linkUpAtStop},
        {"messages shown", QString::number(r.popups.size()), "0", r.popups.isEmpty()},
        {"bytes received",
         QStringLiteral("%1 of %2 sent").arg(static_cast<qulonglong>(got.size())).arg(r.sent),
         "all", static_cast<long long>(got.size()) == r.sent},
        {"steps received whole, in order",
         QStringLiteral("%1 of %2 sent").arg(whole).arg(r.stepsSent), "all",
         whole == r.stepsSent && wrong == 0 && leftOver == 0},
        {"steps cut or out of order", QString::number(wrong + (leftOver ? 1 : 0)), "0",
         wrong == 0 && leftOver == 0},
        {"'period too short' said", QStringLiteral("%1 times").arg(r.noticesShown), "once",
         r.noticesShown == 1},
        {"steps a second",
         QStringLiteral("%1 (the line carries %2)")
             .arg(stepsPerSecond, 0, 'f', 2)
             .arg(lineSteps, 0, 'f', 2),
         "no more than the line", stepsPerSecond <= lineSteps * 1.01},
        {"most bytes waiting to go out", QString::number(r.mostWaiting), "one step (91)",
         r.mostWaiting <= 91},
        {"bytes still to go at STOP", QString::number(r.waitingAtStop), "one step (91) at most",
         r.waitingAtStop <= 91},
    };
    std::printf("\nSlow line: %.1f minutes of the automatic run at %.2f s, 90-byte steps, "
                "%d baud, the far side reading %d bytes a second\n\n",
                seconds / 60.0, kPeriod, kBaud, kReadBytes * 1000 / kReadEveryMs);
    return soak::printFigures(rows, 32, 36, 22, r.notices, r.popups);
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc > 1)
        run.minutes = std::atof(argv[1]);
    if (!(run.minutes > 0) || argc > 2) {
        std::fprintf(stderr, "usage: kestrap_slowline [minutes]\n");
        return 2;
    }
    if (InitCVIRTEEx(nullptr, argv, nullptr) == 0) {
        std::fprintf(stderr, "slowline: cannot start the user interface\n");
        return 2;
    }
    QTemporaryDir work;
    if (!work.isValid() || !QDir::setCurrent(work.path()) || !QDir().mkpath("CODE")) {
        std::fprintf(stderr, "slowline: no temporary folder for the step files\n");
        return 2;
    }
    for (int k = 0; k <= kSteps; ++k) {
        QFile f(QStringLiteral("CODE/0%1.pavre").arg(k));
        const std::string text = k < kSteps ? stepText(k) : std::string("#R01");
        if (!f.open(QIODevice::WriteOnly) ||
            f.write(text.data(), static_cast<qint64>(text.size())) !=
                static_cast<qint64>(text.size())) {
            std::fprintf(stderr, "slowline: cannot write the step files\n");
            return 2;
        }
    }
    if (!run.far.pty.open()) {
        std::fprintf(stderr, "slowline: no pseudo-terminal: %s\n", run.far.pty.errorText().c_str());
        return 2;
    }
    // Named before the panel is loaded, so that its port selector lists it.
    ComPortNumberForDevice(run.far.pty.slavePath().c_str(), "slow far side");
    RegisterPanelCallbacks();
    panelHandle = LoadPanel(0, KESTRAP_FORM, PANEL);
    if (panelHandle < 0) {
        std::fprintf(stderr, "slowline: cannot load the panel: %s\n", LoadErrorText());
        return 2;
    }
    DisplayPanel(panelHandle);
    init();
    // A message would wait for a person: it is counted as a failure instead.
    rte::setPopupHandler(
        [](const QString& title, const QString& text) { run.popups << title + ": " + text; });
    SetComTrafficTap([](int, ComDirection direction, const char* bytes, int count) {
        if (direction != COM_SENT)
            return;
        run.sent += count;
        run.stepsSent += std::count(bytes, bytes + count, '\r');
    });

    std::printf("slowline: %g minutes at %.2f s into a far side reading %d bytes a second\n",
                run.minutes, kPeriod, kReadBytes * 1000 / kReadEveryMs);
    std::fflush(stdout);
    QTimer::singleShot(0, start);
    RunUserInterface();
    const int code = report();
    SetComTrafficTap(nullptr);
    DiscardPanel(panelHandle);
    return code;
}
