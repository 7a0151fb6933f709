#include "session.h"

#include "console.h"
#include "control/commanded.h"
#include "control/move.h"
#include "link/line.h"
#include "link/messages.h"
#include "panel/state.h"
#include "playback/player.h"
#include "playback/runner.h"
#include "rte/engine.h"
#include "rte/rs232.h"
#include "rte/timer.h"
#include "simulated.h"

#include <string>

namespace {

// How long a request to stop may take: the step on its way drained at the
// slowest baud rate, with room to spare.
enum { STOP_DEADLINE_SECONDS = 10 };

int runTimer = 0;
int moveTimer = 0;
int endTimer = 0;   // --for, and the bound on draining at the end
long stepsLeft = 0; // of --steps; 0 for no bound
bool lastStepPlayed = false;
bool ending = false;
int exitStatus = EXIT_DONE;
// The device played on, for telling which one was lost: by then the number
// may stand for a device plugged in since.
std::string device;

void quit(int) { QuitUserInterface(exitStatus); }

// The end: the run stopped, the step on its way drained (within the time
// its bytes take at the baud rate, and a second more), then the loop ends.
void finish(int status) {
    if (ending)
        return;
    ending = true;
    exitStatus = status;
    StopRun();
    StopMotion();
    const int waiting = GetOutQLen(ComPort);
    const long baud = GetComBaudRate(ComPort);
    if (waiting <= 0 || baud <= 0) {
        QuitUserInterface(exitStatus);
        return;
    }
    CallWhenOutQAtMost(ComPort, 0, quit);
    StartTimer(endTimer, waiting * 10.0 / static_cast<double>(baud) + 1.0);
}

void finishDone() { finish(EXIT_DONE); }

void endTimerTicked(int, void*) {
    if (ending)
        QuitUserInterface(exitStatus); // the line has not drained in time
    else
        finishDone(); // --for
}

// After the last step of --steps: done once its move (if any) has ended and
// its bytes have gone, or at the next tick at the latest.
void doneWhenIdle(int) {
    if (!MoveUnderWay())
        finishDone();
}

void watchLastStep() {
    if (lastStepPlayed && !ending && !MoveUnderWay())
        CallWhenOutQAtMost(ComPort, 0, doneWhenIdle);
}

void runTicked(int, void*) {
    if (lastStepPlayed)
        finishDone();
    else
        RunTick();
}

void moveTicked(int, void*) {
    MoveTick();
    watchLastStep();
}

void startRunTimer(double seconds) { StartTimer(runTimer, seconds); }
void stopRunTimer() { StopTimer(runTimer); }
void startMoveTimer(double seconds) { StartTimer(moveTimer, seconds); }
void stopMoveTimer() { StopTimer(moveTimer); }

void sayOpenFailure(int port) {
    SayError(TR("player", "%1：%2").arg(TR("link", "无法连接")).arg(OpenFailureMessage(port)));
}

// The port was lost, or (held by a program letting go of it) did not open
// after all.
void linkLost(int port, int why, const char* systemText) {
    if (port != ComPort || ending)
        return;
    if (why == COM_LOST_NOT_OPENED) {
        sayOpenFailure(port);
        exitStatus = EXIT_NO_PORT;
    } else {
        const Text reason = LossReason(why, systemText);
        SayError(reason.empty()
                     ? TR("player", "与串口 %1 的连接中断了").arg(device)
                     : TR("player", "与串口 %1 的连接中断了：%2").arg(device).arg(reason));
        exitStatus = EXIT_PORT_LOST;
    }
    ending = true;
    StopRun();
    QuitUserInterface(exitStatus);
}

} // namespace

int PlayProgram(const PlayerOptions& options) {
    ComPort = options.simulate ? StartSimulatedBoardModel()
                               : ComPortNumberForDevice(options.port.c_str());
    if (ComPort <= 0 || OpenBoardLine(ComPort, options.baud) < 0) {
        SayError(
            TR("player", "%1：%2").arg(TR("link", "无法连接")).arg(OpenFailureMessage(ComPort)));
        return EXIT_NO_PORT;
    }
    device = ComPortDevice(ComPort);
    InstallComLostCallback(ComPort, linkLost);
    InstallComCallback(ComPort, LWRS_RXCHAR, 0, 0, comcallback, nullptr);

    stepsLeft = options.steps;
    ConsoleView view(options.from, options.quiet);
    view.afterStep = [](const ExecutedStep& step) {
        if (step.outcome == ExecutedStep::REFUSED) {
            finish(EXIT_STEP_REFUSED);
        } else if (stepsLeft > 0 && --stepsLeft == 0) {
            lastStepPlayed = true;
            watchLastStep();
        }
    };
    if (options.simulate)
        view.atStepEnd = SimulatedServoAngles;
    runTimer = NewTimer(runTicked, nullptr);
    moveTimer = NewTimer(moveTicked, nullptr);
    endTimer = NewTimer(endTimerTicked, nullptr);
    SetPlaybackView(&view);
    SetRunClock({startRunTimer, stopRunTimer});
    SetMoveClock({startMoveTimer, stopMoveTimer});
    ForgetCommandedAngles();
    SetStopRequestHandler(finishDone, STOP_DEADLINE_SECONDS);

    StartRun(options.period);
    if (options.seconds > 0)
        StartTimer(endTimer, options.seconds);
    RunUserInterface();
    view.endLastStep();
    SetPlaybackView(nullptr);
    CloseCom(ComPort);
    return exitStatus;
}
