// Wire latency: from a knob tick, a centre-all press and a played step to
// the last of their bytes at the far side of a pseudo-terminal, against the
// time the same bytes take on the wire at 9600 and 115200 baud.
//
//   bench_latency [events]    events of each kind, 1000 by default

#include "harness.h"
#include "steps.h"

#include "app/shell.h"
#include "link/frame.h"
#include "panel/controls.h"
#include "panel/state.h"
#include "rte/rs232.h"
#include "rte/testing.h"
#include "rte/ui.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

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

} // namespace

int main(int argc, char* argv[]) {
    const int events = argc > 1 ? std::atoi(argv[1]) : 1000;
    if (events <= 0)
        fail("usage: bench_latency [events]");

    const std::vector<std::string> steps = benchSteps();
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
    return 0;
}
