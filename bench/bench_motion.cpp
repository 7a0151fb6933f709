// Paced moves: a played pose from all channels at 0 to all at 180 under the
// speed limit, at 115200 and at 9600 baud. The time from the press of 单步 to
// the last byte against the time the limit allows, the gaps between two
// updates of a moving channel against the update period, and the bytes a
// second against what the line carries.
//
//   bench_motion [moves] [speed]    5 moves of each kind at 60 degrees a second by default

#include "harness.h"

#include "app/motionsettings.h"
#include "motion/plan.h"
#include "panel/controls.h"
#include "panel/state.h"
#include "rte/ui.h"

#include <QFile>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace bench;

namespace {

const std::string kAllAtZero = "#0000#1000#2000#3000#4000#5000";
const std::string kAllAt180 = "#0180#1180#2180#3180#4180#5180";

void writeSettings(int speed) {
    QFile f("kestrap.ini");
    const QByteArray text = "[motion]\nspeed=" + QByteArray::number(speed) + "\n";
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(text) != text.size())
        fail("cannot write kestrap.ini");
    f.close();
    LoadMotionSettings();
}

// Plays step 'step' by pressing 单步 and waits, the event loop running, until
// total bytes have come; gives the time from the press to the last of them.
double play(Board& board, int step, std::size_t total) {
    CheckListItem(panelHandle, PANEL_STEPLIST, step, 1);
    const Clock::time_point t0 = Clock::now();
    click(PANEL_STEP);
    for (int waited = 0; board.received() < total; ++waited) {
        if (waited > 60000)
            fail("the move's bytes did not all come");
        spin(1);
    }
    spin(20); // nothing more may follow
    if (board.received() != total)
        fail("more bytes came than the move has");
    return toMs(board.byteTimes()[total - 1] - t0);
}

struct Figures {
    Summary ratio; // time to the last byte / time the limit allows
    Summary gap;   // ms between two updates of a moving channel
    double periodMs = 0;
    double share = 0; // bytes a second / bytes the line carries a second, largest
    std::size_t bytes = 0;
};

Figures measure(Board& board, int baud, int moves, int speed) {
    click(PANEL_LINK); // down
    SetCtrlVal(panelHandle, PANEL_PORTSET, baud);
    linkUp(board);
    const int from[CHANNEL_COUNT] = {0, 0, 0, 0, 0, 0};
    const int to[CHANNEL_COUNT] = {180, 180, 180, 180, 180, 180};
    const MovePlan plan = PlanMove(from, to, speed, baud);
    std::size_t moveBytes = kAllAt180.size() + 1;
    for (const auto& update : plan.updates)
        moveBytes += 5 * update.size();
    const double allowedMs = 180.0 * 1000.0 / speed;

    std::vector<double> ratios, gaps;
    double share = 0;
    for (int m = 0; m < moves; ++m) {
        // To all-0 at once, then the paced move to all-180.
        writeSettings(0);
        play(board, 0, board.received() + kAllAtZero.size() + 1);
        writeSettings(speed);
        const std::size_t start = board.received();
        const double ms = play(board, 1, start + moveBytes);
        ratios.push_back(ms / allowedMs);

        const std::string bytes = board.bytes();
        const std::vector<Clock::time_point> times = board.byteTimes();
        std::vector<Clock::time_point> last(CHANNEL_COUNT);
        std::vector<bool> seen(CHANNEL_COUNT, false);
        // The pose's own bytes are frames too: the last update of each channel.
        for (std::size_t k = start; k + 4 < start + moveBytes; k += 5) {
            const int c = bytes[k + 1] - '0';
            const Clock::time_point at = times[k + 4];
            if (seen[c])
                gaps.push_back(toMs(at - last[c]));
            last[c] = at;
            seen[c] = true;
        }
        const double seconds = toMs(times[start + moveBytes - 1] - times[start]) / 1000.0;
        if (seconds > 0)
            share = std::max(share, (moveBytes / seconds) / (baud / 10.0));
    }
    Figures f;
    f.ratio = summarize(ratios);
    f.gap = summarize(gaps);
    f.periodMs = plan.periodMs;
    f.share = share;
    f.bytes = moveBytes;
    return f;
}

} // namespace

int main(int argc, char* argv[]) {
    const int moves = argc > 1 ? std::atoi(argv[1]) : 5;
    const int speed = argc > 2 ? std::atoi(argv[2]) : 60;
    if (moves <= 0 || speed <= 0 || speed > 1000)
        fail("usage: bench_motion [moves] [speed]");
    StepFolder folder({kAllAtZero, kAllAt180});
    startPanel(argv);
    Board board;
    board.create();
    board.startReading();
    SetCtrlVal(panelHandle, PANEL_PORTSET, 9600);
    linkUp(board);

    std::printf("Paced moves: all six channels from 0 to 180 at %d degrees a second, %d moves "
                "each\n\n",
                speed, moves);
    Table table({"baud", "period", "bytes", "press to last byte / allowed", "max", "gap median",
                 "gap p99", "gap max", "bytes a second / line"});
    bool ratioMet = true, gapMet = true, shareMet = true;
    std::string ratioNote, gapNote, shareNote;
    for (int baud : {115200, 9600}) {
        const Figures f = measure(board, baud, moves, speed);
        const auto ms = [](double v) { return fixed(v, 2) + " ms"; };
        table.add({std::to_string(baud), ms(f.periodMs), std::to_string(f.bytes),
                   fixed(f.ratio.median, 4), fixed(f.ratio.max, 4), ms(f.gap.median), ms(f.gap.p99),
                   ms(f.gap.max), fixed(f.share * 100, 1) + " %"});
        ratioMet = ratioMet && f.ratio.max <= 1.05;
        gapMet = gapMet && f.gap.p99 <= f.periodMs + 2.0;
        shareMet = shareMet && f.share <= 0.8;
        const std::string at = " at " + std::to_string(baud);
        ratioNote += (ratioNote.empty() ? "" : ", ") + fixed(f.ratio.max, 4) + at;
        gapNote += (gapNote.empty() ? "" : ", ") + ms(f.gap.p99) + " for " + ms(f.periodMs) + at;
        shareNote += (shareNote.empty() ? "" : ", ") + fixed(f.share * 100, 1) + " %" + at;
    }
    table.print();
    std::printf("\n");
    verdict("motion: press to last byte within 1.05 of the time the limit allows", ratioMet,
            ratioNote);
    verdict("motion: gap between updates of a channel within a period + 2 ms at p99", gapMet,
            gapNote);
    verdict("motion: at most four fifths of the line", shareMet, shareNote);
    click(PANEL_LINK);
    return 0;
}
