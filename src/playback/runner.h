#pragma once

// The automatic run and the single step: when steps are executed, the line
// they share, and what a run tells of itself. A front end starts and stops
// the run and hands it the ticks of its clock; what it shows goes through
// the playback view (view.h).

// The run's clock: start(seconds) sets its interval and starts it, the
// first tick one interval later; stop ends its ticks. It calls RunTick on
// each tick, and drops ticks that fall due while a step is being executed,
// so that steps keep their period and never overlap. The panel's is its run
// timer. A run going on by an earlier clock (a panel since discarded) is
// forgotten: none is going on.
struct RunClock {
    void (*start)(double seconds) = nullptr;
    void (*stop)() = nullptr;
};
void SetRunClock(const RunClock& clock);

// Starts a run at the period (seconds): the notices are emptied, the clock
// started and the view told. No step is executed by the start itself.
void StartRun(double period);
// Stops a run: a step waiting for the line is dropped, the clock stopped, a
// paced move ended where it is (so is every other motion, control/move.h),
// and the view told. Does nothing when no run is going on.
void StopRun();
bool RunGoing();
// The period of the run going on, or of the last one.
double RunPeriod();

// A tick of the run's clock: executes one step. When the bytes of the step
// before are still on their way, the step waits for them instead and is
// executed as soon as they have gone (unless the run has stopped by then);
// ticks that come meanwhile add nothing. The first step of a run that needs
// the line for longer than a period (at 10 bits a byte) says so, once a run,
// in a notice; so does, under the speed limit, the first step whose pose
// takes longer than a period to reach. The first step of a run that cannot
// be read is told in a message naming its file and why; later ones in the
// same run play as empty steps quietly.
void RunTick();

// The single step: executes one step, unless more than PRESS_BACKLOG bytes
// still wait on the line; then nothing changes but the notices, which say
// why. A step that cannot be read is told each time. Returns whether a step
// was executed.
bool SingleStep();
