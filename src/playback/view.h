#pragma once

// What a front end shows of playback, and the one thing it is asked: which
// step comes now. The player and the run (player.h, runner.h) call the view
// registered here and nothing else of a front end: the panel shows them in
// its step list, text box and notice line and in message boxes; kestrap-play
// writes lines of text.

#include "rte/text.h"
#include "steps/stepfile.h"

// One step as it was executed.
struct ExecutedStep {
    enum Outcome {
        SENT,    // its line went to the board, or is on its way under the speed limit
        JUMPED,  // a return: the step it names comes next
        EMPTY,   // nothing to send (no file, an empty one, one that cannot be read)
        REFUSED, // it breaks a limit: nothing sent, the mark stays on it
    };
    int step = 0;          // 0 to 19, or NO_STEP_CHECKED
    const char* text = ""; // its text as read (DictBuffer), terminated
    StepFileRead read;
    Outcome outcome = EMPTY;
    int next = 0;  // the item marked next (a return's may lie outside the list)
    int bytes = 0; // SENT: its line and the carriage return
};

class PlaybackView {
public:
    virtual ~PlaybackView() = default;
    // The step to execute now: 0 to 19, or NO_STEP_CHECKED.
    virtual int currentStep() = 0;
    // The text of the step being executed, as read, before anything of it
    // is sent.
    virtual void showText(const char* text) = 0;
    // The item that comes next; one outside 0 to 19 (a return to no step of
    // the list) changes nothing.
    virtual void markStep(int item) = 0;
    // A step has been executed.
    virtual void stepExecuted(const ExecutedStep&) {}
    // An automatic run has started (its clock is running) or stopped.
    virtual void runStarted() {}
    virtual void runStopped() {}
    // The notices of a run or a step: emptied, and one added after those
    // said before. They hold nothing up.
    virtual void clearNotices() {}
    virtual void notice(const Text& text) = 0;
    // A message the operator must read; the panel's waits for its OK.
    virtual void message(const Text& title, const Text& text) = 0;
};

// The view that playback shows on from now on; null for none (nothing is
// played then).
void SetPlaybackView(PlaybackView* view);
PlaybackView* CurrentPlaybackView();
