#pragma once

// kestrap-play's face: the playback view (playback/view.h) as lines of
// text. A line per step on standard output (the time since the run began,
// the step, what it holds as the panel's step list reads it), notices and
// messages on standard error, in the language set.

#include "playback/view.h"
#include "rte/text.h"

#include <chrono>
#include <functional>

// One line on standard error, "kestrap-play: " and the text, its line ends
// made spaces.
void SayError(const Text& text);
// A line on standard output, written at once.
void SayLine(const Text& text);

class ConsoleView : public PlaybackView {
public:
    ConsoleView(int from, bool quiet) : cursor_(from), quiet_(quiet) {}

    int currentStep() override { return cursor_; }
    // A step begins, before anything of it is sent: the step before ends.
    void showText(const char*) override { endLastStep(); }
    void markStep(int item) override;
    void stepExecuted(const ExecutedStep& step) override;
    void runStarted() override { began_ = std::chrono::steady_clock::now(); }
    void notice(const Text& text) override { SayError(text); }
    void message(const Text& title, const Text& text) override;

    // Told of each step as it has been executed.
    std::function<void(const ExecutedStep&)> afterStep;
    // What ends a step's line once the step is over (when the next begins,
    // or the run has ended): the simulated board's servos. Without it the
    // line is written as the step is executed.
    std::function<Text()> atStepEnd;
    // Writes the line of the last step, when it waits for its end.
    void endLastStep();

private:
    int cursor_;
    bool quiet_;
    Text waiting_; // the last step's line, until its end
    std::chrono::steady_clock::time_point began_ = std::chrono::steady_clock::now();
};
