// Wire latency: from a knob tick, a centre-all press and a played step (a
// 30-byte pose) to the last of their bytes at the far side of a
// pseudo-terminal, in the panel's own process, against a bare write() of the
// same bytes and the time they take on the wire at 9600 and 115200 baud.
// Then the presses as the operator makes them: 单步 and 全部归中 clicked
// through the X server (its test extension, as a mouse does) on the panel
// running as a program of its own, against a minimal Qt program whose one
// button writes the same bytes to a pseudo-terminal, clicked the same way,
// the two taking turns.
//
//   bench_latency [events [clicks]]    1000 events of each kind, 200 clicks
//   bench_latency --child panel DEVICE | --child floor DEVICE TEXT...
//                                      the clicked programs (run by the benchmark)

#include "harness.h"
#include "steps.h"

#include "app/shell.h"
#include "link/frame.h"
#include "panel/controls.h"
#include "panel/state.h"
#include "rte/rs232.h"
#include "rte/testing.h"
#include "rte/ui.h"

#include <QApplication>
#include <QPushButton>
#include <QSerialPort>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#ifdef KESTRAP_BENCH_XTEST
#include <xcb/xcb.h>
#include <xcb/xtest.h>
#endif

using namespace bench;

namespace {

struct Kind {
    const char* name;
    std::function<std::string(int k)> prepare; // sets up event k, gives its bytes
    std::function<void()> trigger;
};

struct Result {
    Summary returned;      // until the callback returned: every byte handed to the system by then
    Summary far;           // until it is read at the far side
    Summary bare;          // a bare program's write() of the same bytes, to the far side
    std::size_t bytes = 0; // of one event (the largest, where they differ)
};

// One event: the time until the trigger returns and until the last of the
// bytes has come.
void once(Board& board, const std::function<void()>& trigger, std::size_t bytes,
          std::vector<double>* returned, std::vector<double>* far) {
    // Each event meets a free line, as a knob's ticks and a run's steps do:
    // the panel holds back what comes while earlier bytes are still going out.
    for (int waited = 0; GetOutQLen(ComPort) > 0; ++waited) {
        if (waited > 2000)
            fail("the line never became free");
        spin(1);
    }
    const std::size_t total = board.received() + bytes;
    const Clock::time_point t0 = Clock::now();
    trigger();
    const Clock::time_point back = Clock::now();
    Clock::time_point at;
    if (!board.waitFor(total, 2000, &at))
        fail("the bytes did not all come");
    if (returned)
        returned->push_back(toMs(back - t0));
    if (far)
        far->push_back(toMs(at - t0));
    spin(2); // the event loop turns between events, as it does between ticks
}

// The panel's events and the bare writes take turns, so both meet the same
// conditions of the machine.
Result measure(Board& board, Board& bare, const Kind& kind, int warmUp, int events) {
    std::vector<double> returned, far, bareFar;
    Result r;
    std::string expected;
    const std::size_t first = board.received();
    for (int k = -warmUp; k < events; ++k) {
        const std::string bytes = kind.prepare(k + warmUp);
        expected += bytes;
        r.bytes = std::max(r.bytes, bytes.size());
        const bool counted = k >= 0;
        once(board, kind.trigger, bytes.size(), counted ? &returned : nullptr,
             counted ? &far : nullptr);
        once(
            bare, [&] { bare.writeToDevice(bytes); }, bytes.size(), nullptr,
            counted ? &bareFar : nullptr);
    }
    if (board.bytes().substr(first) != expected)
        fail(std::string(kind.name) + ": other bytes came than the panel should send");
    r.returned = summarize(returned);
    r.far = summarize(far);
    r.bare = summarize(bareFar);
    return r;
}

std::string frame(int channel, int angle) {
    BuildFrame(channel, angle);
    std::string s;
    for (int i = 0; i < 5; ++i)
        s += static_cast<char>(SendBuffer[i]);
    return s;
}

// --- Presses through the X server ---

// Tells the parent where the button to click is, once the window is up.
void sayWhere(QWidget* button, const char* name) {
    const QPoint at = button->mapToGlobal(button->rect().center());
    std::printf("%sx=%d %sy=%d\n", name, at.x(), name, at.y());
    std::fflush(stdout);
}

// The panel, as the program starts, its link up on the device; its steps
// are the poses, and it says where 单步 and 全部归中 are.
int panelChild(char** argv, const std::string& device) {
    StepFolder folder(benchPoses());
    startPanel(argv);
    SetCtrlVal(panelHandle, PANEL_PORTSET, 115200);
    linkUp(device);
    spin(300);
    sayWhere(rte::controlWidget(panelHandle, PANEL_STEP), "step");
    sayWhere(rte::controlWidget(panelHandle, PANEL_ALLM), "centre");
    std::printf("ready\n");
    std::fflush(stdout);
    spin(24 * 3600 * 1000); // until the benchmark ends it
    return 0;
}

// The floor: one button that writes the next of the texts to the device,
// in a window of its own away from the panel's.
int floorChild(int argc, char** argv) {
    QApplication app(argc, argv);
    QSerialPort port(QString::fromLocal8Bit(argv[3]));
    if (!port.open(QIODevice::ReadWrite) || !port.setBaudRate(115200))
        return 1;
    std::vector<QByteArray> texts;
    for (int i = 4; i < argc; ++i)
        texts.push_back(QByteArray::fromHex(argv[i]));
    std::size_t next = 0;
    QPushButton button(QStringLiteral("单步"));
    QObject::connect(&button, &QPushButton::clicked, [&] {
        port.write(texts[next]);
        next = (next + 1) % texts.size();
    });
    button.resize(120, 40);
    button.move(1000, 700);
    // It takes no keyboard focus from the panel, which would then lose a
    // press to its window being put in the background.
    button.setWindowFlag(Qt::WindowDoesNotAcceptFocus);
    button.setAttribute(Qt::WA_ShowWithoutActivating);
    button.show();
    spin(500);
    sayWhere(&button, "button");
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}

#ifdef KESTRAP_BENCH_XTEST

// A clicked program: its process and what it said on starting, where its
// button is among it.
struct Clicked {
    ReadyChild child;
    std::map<std::string, double> said;
};

Clicked startClicked(const std::vector<std::string>& command) {
    Clicked c;
    c.child = spawnReady(command, {"QT_QPA_PLATFORM"});
    c.said = figures(c.child.said);
    return c;
}

void stopClicked(Clicked& c) {
    ::kill(c.child.pid, SIGKILL);
    finish(c.child, nullptr);
}

// Clicks through the X server's test extension, as a mouse does.
class Mouse {
public:
    Mouse() {
        connection_ = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(connection_))
            fail("cannot reach the X server (is DISPLAY set?)");
        const xcb_query_extension_reply_t* xtest =
            xcb_get_extension_data(connection_, &xcb_test_id);
        if (!xtest || !xtest->present)
            fail("the X server has no test extension");
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    }
    ~Mouse() { xcb_disconnect(connection_); }
    // Moves to the point and presses the left button there.
    void press(int x, int y) {
        xcb_test_fake_input(connection_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_,
                            static_cast<int16_t>(x), static_cast<int16_t>(y), 0);
        sync();
        std::this_thread::sleep_for(std::chrono::milliseconds(10)); // the program sees it come
        xcb_test_fake_input(connection_, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, root_, 0, 0, 0);
        sync();
    }
    // Lets it go: a button takes its click now.
    void release() {
        xcb_test_fake_input(connection_, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, root_, 0, 0, 0);
        xcb_flush(connection_);
    }

private:
    void sync() {
        std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    }
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
};

// One click: from the release to the last of the bytes at the far side.
// Clicks come faster than a double click: each lands a few pixels from the
// one before, as a hand's do, so that no two make a double click.
double clickOnce(Mouse& mouse, Board& board, int x, int y, int k, std::size_t bytes) {
    const std::size_t total = board.received() + bytes;
    mouse.press(x + (k % 2 ? 8 : -8), y);
    std::this_thread::sleep_for(std::chrono::milliseconds(20)); // a finger's press
    const Clock::time_point t0 = Clock::now();
    mouse.release();
    Clock::time_point at;
    if (!board.waitFor(total, 2000, &at))
        fail("the click's bytes did not all come");
    // The programs settle (the panel repaints what the press changed) before
    // the next click, as between an operator's presses.
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    return toMs(at - t0);
}

struct Presses {
    Summary panel, floor;
    std::size_t bytes = 0;
};

// The panel's button and the floor's, clicked in turns; the floor writes
// what the panel's press writes, in the same order.
Presses pressBoth(Mouse& mouse, Board& panelBoard, const Clicked& panel, const char* button,
                  const std::vector<std::string>& texts, int clicks) {
    Board floorBoard;
    floorBoard.create();
    floorBoard.startReading();
    std::vector<std::string> command = {selfPath(), "--child", "floor", floorBoard.device()};
    for (const std::string& t : texts) {
        std::string hex;
        for (unsigned char c : t) {
            char h[3];
            std::snprintf(h, sizeof h, "%02x", c);
            hex += h;
        }
        command.push_back(hex);
    }
    Clicked floor = startClicked(command);
    const int px = static_cast<int>(panel.said.at(std::string(button) + "x"));
    const int py = static_cast<int>(panel.said.at(std::string(button) + "y"));
    const int fx = static_cast<int>(floor.said.at("buttonx"));
    const int fy = static_cast<int>(floor.said.at("buttony"));
    std::vector<double> p, f;
    const std::size_t firstPanel = panelBoard.received();
    std::string expected;
    for (int k = -5; k < clicks; ++k) { // five uncounted turns first
        const std::string& text = texts[static_cast<std::size_t>(k + 5) % texts.size()];
        expected += text;
        const double panelMs = clickOnce(mouse, panelBoard, px, py, k, text.size());
        const double floorMs = clickOnce(mouse, floorBoard, fx, fy, k, text.size());
        if (k >= 0) {
            p.push_back(panelMs);
            f.push_back(floorMs);
        }
    }
    stopClicked(floor);
    floorBoard.stopReading();
    if (panelBoard.bytes().substr(firstPanel) != expected)
        fail(std::string(button) + ": other bytes came than the panel should send");
    Presses r;
    r.panel = summarize(p);
    r.floor = summarize(f);
    r.bytes = texts.front().size();
    return r;
}

void pressesThroughX(int clicks) {
    Mouse mouse;
    Board board;
    board.create();
    board.startReading();
    Clicked panel = startClicked({selfPath(), "--child", "panel", board.device()});
    std::vector<std::string> played;
    for (const std::string& pose : benchPoses())
        played.push_back(pose + '\r');
    std::string centre;
    for (int c = 0; c < 6; ++c)
        centre += frame(c, 90);
    const Presses step = pressBoth(mouse, board, panel, "step", played, clicks);
    const Presses centred = pressBoth(mouse, board, panel, "centre", {centre}, clicks);
    stopClicked(panel);
    board.stopReading();

    std::printf("\nPresses through the X server: from the release of the left button to the last "
                "byte at the far side, %d clicks of each, the panel and the floor taking "
                "turns\n",
                clicks);
    std::printf("(the panel: the program as it starts, its link up by the Link button; the floor: "
                "a minimal Qt program whose one button writes the same bytes with one "
                "QSerialPort write)\n");
    Table table({"press", "bytes", "panel median", "p99", "max", "floor median", "p99", "max",
                 "median ratio", "p99 ratio"});
    const auto ms = [](double v) { return fixed(v, 3) + " ms"; };
    for (const auto& [name, r] : {std::pair<const char*, const Presses&>{"单步, a pose", step},
                                  {"全部归中", centred}}) {
        table.add({name, std::to_string(r.bytes), ms(r.panel.median), ms(r.panel.p99),
                   ms(r.panel.max), ms(r.floor.median), ms(r.floor.p99), ms(r.floor.max),
                   fixed(r.panel.median / r.floor.median, 2),
                   fixed(r.panel.p99 / r.floor.p99, 2)});
    }
    table.print();
    verdict("单步 clicked through X: median within 1.1 times the one-button program's",
            step.panel.median <= 1.1 * step.floor.median,
            fixed(step.panel.median / step.floor.median, 2) + " times");
    verdict("全部归中 clicked through X: median within 1.1 times the one-button program's",
            centred.panel.median <= 1.1 * centred.floor.median,
            fixed(centred.panel.median / centred.floor.median, 2) + " times");
}

#endif

} // namespace

int main(int argc, char* argv[]) {
    if (argc >= 4 && std::strcmp(argv[1], "--child") == 0)
        return std::strcmp(argv[2], "panel") == 0 ? panelChild(argv, argv[3])
                                                  : floorChild(argc, argv);
    const int events = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int clicks = argc > 2 ? std::atoi(argv[2]) : 200;
    if (events <= 0 || clicks <= 0)
        fail("usage: bench_latency [events [clicks]]");

    const std::vector<std::string> steps = benchPoses();
    StepFolder folder(steps);
    startPanel(argv);
    Board board;
    board.create();
    board.startReading();
    Board bare;
    bare.create();
    bare.startReading();
    // A pseudo-terminal carries bytes at its own pace, whatever the rate set;
    // at the highest rate the panel counts each event's bytes out soonest.
    SetCtrlVal(panelHandle, PANEL_PORTSET, 115200);
    linkUp(board);

    // The repeat timer is enabled as a held knob has it, with an interval
    // that never falls due by itself: the benchmark delivers each tick.
    SetCtrlAttribute(panelHandle, PANEL_TIMER0, ATTR_INTERVAL, 3600.0);
    SetCtrlAttribute(panelHandle, PANEL_TIMER0, ATTR_ENABLED, 1);

    const Kind kinds[] = {
        {"knob tick",
         [](int k) {
             const int angle = k % 180 + 1; // never the angle of the tick before
             SetCtrlVal(panelHandle, PANEL_ANGLE0, angle);
             return frame(0, angle);
         },
         [] { rte::fireTimer(panelHandle, PANEL_TIMER0); }},
        {"centre all",
         [](int) {
             std::string s;
             for (int c = 0; c < 6; ++c)
                 s += frame(c, 90);
             return s;
         },
         [] { click(PANEL_ALLM); }},
        {"played step",
         [&steps](int k) { return steps[static_cast<std::size_t>(k) % steps.size()] + '\r'; },
         [] { click(PANEL_STEP); }},
    };

    std::printf("Wire latency: from the event to the last byte at the far side of a "
                "pseudo-terminal, %d events each\n",
                events);
    std::printf("(link up by the Link button. A pseudo-terminal has no baud rate: the wire columns "
                "are what "
                "the same bytes take on a real line. bare: a program writing the same bytes with "
                "write(), one per byte, to another pseudo-terminal, taking turns with the panel: "
                "the system's own share. returned: until the panel's callback returned)\n");
    Table table({"event", "bytes", "median", "p99", "max", "bare median", "bare p99",
                 "returned p99", "wire 9600", "wire 115200"});
    bool met = true;
    std::string note;
    Result played;
    for (const Kind& kind : kinds) {
        const Result r = measure(board, bare, kind, 20, events);
        if (std::string(kind.name) == "played step")
            played = r;
        const double bits = 10.0 * static_cast<double>(r.bytes);
        const auto ms = [](double v) { return fixed(v, 3) + " ms"; };
        table.add({kind.name, std::to_string(r.bytes), ms(r.far.median), ms(r.far.p99),
                   ms(r.far.max), ms(r.bare.median), ms(r.bare.p99), ms(r.returned.p99),
                   ms(bits / 9600 * 1000), ms(bits / 115200 * 1000)});
        if (r.far.p99 >= 1.0) {
            met = false;
            note += std::string(note.empty() ? "" : "; ") + kind.name + " " + ms(r.far.p99) +
                    " (bare " + ms(r.bare.p99) + ")";
        }
    }
    table.print();
    verdict("wire latency: p99 under 1 ms for every event", met, note);
    const double medianRatio = played.far.median / played.bare.median;
    const double p99Ratio = played.far.p99 / played.bare.p99;
    verdict("played step: median and p99 within 1.5 times the bare writer's",
            medianRatio <= 1.5 && p99Ratio <= 1.5,
            "median " + fixed(medianRatio, 2) + " times, p99 " + fixed(p99Ratio, 2) + " times");
    bare.stopReading();
    board.stopReading();

    // Then the presses through X, this program's own panel out of the way.
    rte::panelWidget(panelHandle)->hide();
    spin(200);
#ifdef KESTRAP_BENCH_XTEST
    if (!qEnvironmentVariableIsEmpty("DISPLAY"))
        pressesThroughX(clicks);
    else
        std::printf("\nPresses through the X server: not measured, there is no X server\n");
#else
    std::printf("\nPresses through the X server: not built (the X test extension's library was "
                "not found)\n");
#endif
    return 0;
}
