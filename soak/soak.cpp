// The soak: the real panel runs a recorded program on the simulated board
// at the shortest run period for a chosen time, and reports what the run
// cost and whether it kept up: resident memory growth, ticks that came late
// or never, and every byte the board received against what the step files
// should have produced.
//
//   kestrap_soak [minutes [warm-up seconds]]     30 minutes and 300 s by default
//
// The minutes are measured after the warm-up, during which the run already
// goes on and every tick and byte already counts; only the memory baseline
// waits for its end. The warm-up pays the one-off costs: the first drawing,
// and the board's log and the traffic monitor's history filling up to their
// limits (2000 and 5000 lines, some four minutes at this period).
//
// Everything is the program's own: the form, the callbacks (the run timer's
// is watched on its way in), the board on its pseudo-terminal, the step
// files in a temporary folder, the buttons pressed as an operator would.
// Prints each figure beside its target; exits 1 when a target is missed.

#include "driving.h"
#include "figures.h"
#include "program.h"

#include "app/callbacks.h"
#include "app/monitor/monitor.h"
#include "app/program.h"
#include "app/settings.h"
#include "app/startup.h"
#include "app/shell.h"
#include "board/simboard.h"
#include "board/window.h"
#include "panel/controls.h"
#include "panel/state.h"
#include "playback/run.h"
#include "rte/rs232.h"
#include "rte/settings.h"
#include "rte/testing.h"
#include "rte/ui.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#ifdef __linux__
#include <unistd.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kPeriod = 0.05;                // the shortest period the panel takes
constexpr double kMemoryTargetMb = 1.0;         // growth over the run
constexpr int kSampleMs = 5000;                 // how often resident memory is read
constexpr int kBinsPerMs = 10;                  // lateness is kept in 0.1 ms bins
constexpr int kLatenessBins = 200 * kBinsPerMs; // up to 200 ms; later ticks go in the last

double secondsBetween(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

// Resident memory in bytes, 0 where the system does not say.
long long residentBytes() {
#ifdef __linux__
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f)
        return 0;
    long long size = 0, resident = 0;
    const int n = std::fscanf(f, "%lld %lld", &size, &resident);
    std::fclose(f);
    return n == 2 ? resident * sysconf(_SC_PAGESIZE) : 0;
#else
    return 0;
#endif
}

double mb(long long bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

// The run timer's ticks as they reach the callback, against the schedule a
// precise timer keeps: tick n of a phase is due n periods after the phase
// began. A tick a whole period late or more has cost at least one tick, and
// the timer starts a new phase from it.
struct Ticks {
    Clock::time_point phase;
    long long inPhase = 0;
    long long count = 0;
    long long late = 0;   // a period late or more
    long long missed = 0; // periods that passed without a tick
    double maxLateness = 0;
    std::array<long long, kLatenessBins + 1> bins{};

    void start(Clock::time_point at) { phase = at; }
    void tick(Clock::time_point at) {
        ++count;
        ++inPhase;
        const double lateness = secondsBetween(phase, at) - static_cast<double>(inPhase) * kPeriod;
        const double lateMs = std::max(0.0, lateness * 1000.0);
        maxLateness = std::max(maxLateness, lateMs);
        ++bins[static_cast<std::size_t>(
            std::min<double>(kLatenessBins, std::floor(lateMs * kBinsPerMs)))];
        if (lateness >= kPeriod) {
            ++late;
            missed += static_cast<long long>(std::floor(lateness / kPeriod));
            phase = at;
            inPhase = 0;
        }
    }
    double percentileMs(double share) const {
        const long long wanted = static_cast<long long>(std::ceil(share * count));
        long long seen = 0;
        for (std::size_t i = 0; i < bins.size(); ++i) {
            seen += bins[i];
            if (seen >= wanted)
                return static_cast<double>(i + 1) / kBinsPerMs;
        }
        return maxLateness;
    }
};

// What the board received, byte by byte against the program's cycle.
struct Wire {
    const soak::Cycle* cycle = nullptr;
    long long received = 0;
    long long outOfPlace = 0;

    void take(const QByteArray& bytes) {
        const std::string& expected = cycle->bytes;
        for (char c : bytes) {
            if (c != expected[static_cast<std::size_t>(received % expected.size())])
                ++outOfPlace;
            ++received;
        }
    }
};

struct Soak {
    double minutes = 30;
    int warmUpSeconds = 300; // before memory is measured
    Clock::time_point goAt, endAt;
    Ticks ticks;
    bool running = false; // between GO and STOP, as the harness pressed them
    Wire wire;
    soak::Cycle cycle;
    board::BoardWindow* board = nullptr;
    long frames0 = 0, groups0 = 0, texts0 = 0, unknown0 = 0;
    long long memoryBase = 0, memoryEnd = 0, memoryHigh = 0;
    QStringList popups;
    QString failure; // the harness could not do its part
};

Soak soakRun;

int watchedRunTimer(int panel, int control, int event, void* data, int d1, int d2) {
    if (event == EVENT_TIMER_TICK && soakRun.running)
        soakRun.ticks.tick(Clock::now());
    return TIMERMCBK(panel, control, event, data, d1, d2);
}

using soak::intValue;
using soak::press;

// A program as an operator records it on the panel: four poses from the
// knobs, a played text with groups for every servo, and a return to step 1.
bool recordProgram() {
    static const int poses[4][6] = {{0, 30, 60, 90, 120, 150},
                                    {180, 150, 120, 90, 60, 30},
                                    {90, 90, 90, 90, 90, 90},
                                    {45, 135, 45, 135, 45, 135}};
    static const int knobs[6] = {PANEL_ANGLE0, PANEL_ANGLE1, PANEL_ANGLE2,
                                 PANEL_ANGLE3, PANEL_ANGLE4, PANEL_ANGLE5};
    for (const auto& pose : poses) {
        for (int c = 0; c < 6; ++c)
            SetCtrlVal(panelHandle, knobs[c], pose[c]);
        press(PANEL_CREAT);
        press(PANEL_SAVE);
    }
    ResetTextBox(panelHandle, PANEL_CODEBOX, "#0P10 #1P170 #2P80 #3P100 #4P20 #5P160 ");
    press(PANEL_SAVE);
    SetCtrlVal(panelHandle, PANEL_RETSTEP, 1);
    press(PANEL_RUTREN);
    press(PANEL_SAVE);
    // Back to the first step, as the operator clicks it.
    CheckListItem(panelHandle, PANEL_STEPLIST, 0, 1);
    SetCtrlIndex(panelHandle, PANEL_STEPLIST, 0);

    std::vector<std::string> steps;
    for (int item = 0; item < STEP_COUNT; ++item) {
        QFile f(QStringLiteral("CODE/%1.pavre").arg(item, 2, 10, QChar('0')));
        steps.push_back(f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string());
    }
    soakRun.cycle = soak::CycleOf(steps);
    return soakRun.cycle.items.size() == 6;
}

void finish();

void start() {
    Soak& s = soakRun;
    s.board = board::SimulatedBoardWindow();
    int port = 0;
    GetCtrlVal(panelHandle, PANEL_COMPORT, &port);
    if (!s.board || port != SimulatedBoardPort()) {
        s.failure = QStringLiteral("the panel does not start on the simulated board");
        QuitUserInterface(1);
        return;
    }
    press(PANEL_LINK);
    if (intValue(PANEL_LINKLED) != 1) {
        s.failure = QStringLiteral("the panel did not connect to the simulated board");
        QuitUserInterface(1);
        return;
    }
    if (!recordProgram()) {
        s.failure = QStringLiteral("the recorded program does not loop as it should");
        QuitUserInterface(1);
        return;
    }
    SetCtrlVal(panelHandle, PANEL_PERIOD, kPeriod);
    s.wire.cycle = &s.cycle;
    QObject::connect(&s.board->device(), &board::Device::received, &s.board->device(),
                     [](const QByteArray& bytes) { soakRun.wire.take(bytes); });
    const wire::Reader& r = s.board->device().reader();
    s.frames0 = r.frames();
    s.groups0 = r.groups();
    s.texts0 = r.texts();
    s.unknown0 = r.unknownBytes();

    s.running = true;
    press(PANEL_GO);
    s.goAt = Clock::now();
    s.ticks.start(s.goAt);
    if (intValue(PANEL_GOLED) != 1) {
        s.failure = QStringLiteral("GO did not start the run");
        QuitUserInterface(1);
        return;
    }
    const auto warmUp = std::chrono::seconds(s.warmUpSeconds);
    const auto measured = std::chrono::milliseconds(static_cast<long long>(s.minutes * 60000));
    s.endAt = s.goAt + warmUp + measured;

    auto* sampler = new QTimer(qApp);
    QObject::connect(sampler, &QTimer::timeout, [] {
        Soak& s = soakRun;
        const long long rss = residentBytes();
        if (s.memoryBase != 0)
            s.memoryHigh = std::max(s.memoryHigh, rss);
        const long long elapsedMs =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - s.goAt).count();
        if ((elapsedMs + kSampleMs / 2) % 60000 < kSampleMs)
            std::printf("  %5.1f min  %7.2f MB resident  %lld ticks  %lld bytes\n",
                        static_cast<double>(elapsedMs) / 60000.0, mb(rss), s.ticks.count,
                        s.wire.received);
        std::fflush(stdout);
    });
    sampler->start(kSampleMs);
    QTimer::singleShot(warmUp, [] { soakRun.memoryBase = soakRun.memoryHigh = residentBytes(); });
    QTimer::singleShot(warmUp + measured, [sampler] {
        sampler->stop();
        soakRun.memoryEnd = residentBytes();
        soakRun.memoryHigh = std::max(soakRun.memoryHigh, soakRun.memoryEnd);
        finish();
    });
}

// STOP, then wait for the last bytes to arrive before the figures are taken.
void finish() {
    Soak& s = soakRun;
    press(PANEL_GO);
    s.running = false;
    s.endAt = Clock::now();
    if (intValue(PANEL_GOLED) != 0)
        s.failure = QStringLiteral("STOP did not end the run");
    const long long expected = soak::ExpectedBytes(s.cycle, s.ticks.count);
    auto* drain = new QTimer(qApp);
    auto waited = std::make_shared<int>(0);
    QObject::connect(drain, &QTimer::timeout, [drain, expected, waited] {
        if (soakRun.wire.received >= expected || ++*waited > 100) {
            drain->stop();
            QuitUserInterface(0);
        }
    });
    drain->start(20);
}

int report() {
    const Soak& s = soakRun;
    if (!s.failure.isEmpty()) {
        std::fprintf(stderr, "soak: %s\n", qPrintable(s.failure));
        return 1;
    }
    const double ranSeconds = secondsBetween(s.goAt, s.endAt);
    const long long expected = soak::ExpectedBytes(s.cycle, s.ticks.count);
    const wire::Reader& r = s.board->device().reader();
    // What the board should have made of the bytes: the same cycle read by
    // a board of its own.
    wire::Reader model;
    std::vector<wire::Event> events;
    const std::string& bytes = s.cycle.bytes;
    const long long loops = s.ticks.count / static_cast<long long>(s.cycle.items.size());
    model.feed(bytes.data(), bytes.size(), events);
    const long perFrames = model.frames(), perGroups = model.groups(), perTexts = model.texts(),
               perUnknown = model.unknownBytes();
    const std::size_t rest =
        s.cycle.bytesAfter[static_cast<std::size_t>(s.ticks.count % s.cycle.items.size())];
    wire::Reader tail;
    tail.feed(bytes.data(), rest, events);
    const long long wantFrames = loops * perFrames + tail.frames(),
                    wantGroups = loops * perGroups + tail.groups(),
                    wantTexts = loops * perTexts + tail.texts(),
                    wantUnknown = loops * perUnknown + tail.unknownBytes();
    const long long gotFrames = r.frames() - s.frames0, gotGroups = r.groups() - s.groups0,
                    gotTexts = r.texts() - s.texts0, gotUnknown = r.unknownBytes() - s.unknown0;

    const double growth = mb(s.memoryEnd - s.memoryBase);
    const long long due = static_cast<long long>(std::floor(ranSeconds / kPeriod));
    const QString periodMs = QString::number(kPeriod * 1000, 'f', 0);
    const std::vector<soak::Row> rows = {
        {"resident memory growth", QStringLiteral("%1 MB").arg(growth, 0, 'f', 2),
         QStringLiteral("under %1 MB").arg(kMemoryTargetMb),
         s.memoryBase > 0 && growth < kMemoryTargetMb},
        {"ticks run", QStringLiteral("%1 of %2 due").arg(s.ticks.count).arg(due),
         QStringLiteral("every one"), due - s.ticks.count <= 1},
        {"ticks a period late or more", QString::number(s.ticks.late), "0", s.ticks.late == 0},
        {"ticks missed", QString::number(s.ticks.missed), "0", s.ticks.missed == 0},
        {"tick lateness p99", QStringLiteral("%1 ms").arg(s.ticks.percentileMs(0.99), 0, 'f', 1),
         QStringLiteral("under %1 ms").arg(periodMs), s.ticks.percentileMs(0.99) < kPeriod * 1000},
        {"tick lateness max", QStringLiteral("%1 ms").arg(s.ticks.maxLateness, 0, 'f', 1),
         QStringLiteral("under %1 ms").arg(periodMs), s.ticks.maxLateness < kPeriod * 1000},
        {"bytes received", QStringLiteral("%1 of %2 expected").arg(s.wire.received).arg(expected),
         "all", s.wire.received == expected},
        {"bytes out of place", QString::number(s.wire.outOfPlace), "0", s.wire.outOfPlace == 0},
        {"servo frames read", QStringLiteral("%1 of %2").arg(gotFrames).arg(wantFrames), "all",
         gotFrames == wantFrames},
        {"step texts read",
         QStringLiteral("%1 of %2 (groups %3 of %4)")
             .arg(gotTexts)
             .arg(wantTexts)
             .arg(gotGroups)
             .arg(wantGroups),
         "all", gotTexts == wantTexts && gotGroups == wantGroups},
        {"unknown bytes", QStringLiteral("%1 of %2").arg(gotUnknown).arg(wantUnknown), "as sent",
         gotUnknown == wantUnknown},
        {"messages shown", QString::number(s.popups.size()), "0", s.popups.isEmpty()},
    };

    std::printf("\nSoak: %.1f minutes of the automatic run (%d s of warm-up, then %g minutes) "
                "at %.2f s on the simulated board, %ld baud\n",
                ranSeconds / 60.0, s.warmUpSeconds, s.minutes, kPeriod,
                GetComBaudRate(SimulatedBoardPort()) > 0 ? GetComBaudRate(SimulatedBoardPort())
                                                         : 9600L);
    std::printf("resident memory %.2f MB after a %d s warm-up, %.2f MB at the end, "
                "highest %.2f MB\n\n",
                mb(s.memoryBase), s.warmUpSeconds, mb(s.memoryEnd), mb(s.memoryHigh));
    return soak::printFigures(rows, 30, 28, 16, {}, s.popups);
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc > 1)
        soakRun.minutes = std::atof(argv[1]);
    if (argc > 2)
        soakRun.warmUpSeconds = std::atoi(argv[2]);
    if (!(soakRun.minutes > 0) || soakRun.warmUpSeconds < 0 || argc > 3) {
        std::fprintf(stderr, "usage: kestrap_soak [minutes [warm-up seconds]]\n");
        return 2;
    }
    if (InitCVIRTEEx(nullptr, argv, nullptr) == 0) {
        std::fprintf(stderr, "soak: cannot start the user interface\n");
        return 2;
    }
    QTemporaryDir work;
    if (!work.isValid() || !QDir::setCurrent(work.path())) {
        std::fprintf(stderr, "soak: no temporary folder for the step files\n");
        return 2;
    }
    std::vector<CallbackEntry> table(kCallbackTable, kCallbackTable + kCallbackCount);
    for (CallbackEntry& e : table)
        if (std::string(e.name) == "TIMERMCBK")
            e.function = watchedRunTimer;
    // As the program starts, with settings of its own in the work folder.
    SetUserSettingsFile(QDir(work.path()).filePath("settings.ini").toLocal8Bit().constData());
    PanelOptions options;
    options.form = KESTRAP_FORM;
    options.callbacks = table.data();
    options.callbackCount = static_cast<int>(table.size());
    if (StartPanel(options) < 0) {
        std::fprintf(stderr, "soak: cannot load the panel: %s\n", LoadErrorText());
        return 2;
    }
    if (SimulatedBoardPort() <= 0) {
        std::fprintf(stderr, "soak: the simulated board cannot start here\n");
        return 2;
    }
    // A message would wait for a person: it is counted as a failure instead.
    rte::setPopupHandler(
        [](const QString& title, const QString& text) { soakRun.popups << title + ": " + text; });

    std::printf("soak: %d s of warm-up, then %g minutes, at %.2f s\n", soakRun.warmUpSeconds,
                soakRun.minutes, kPeriod);
    QTimer::singleShot(0, start);
    RunUserInterface();
    const int code = report();
    EndPanel();
    return code;
}
