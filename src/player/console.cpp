/*
 * Turns playback events into single lines of text: step lines go to standard output, errors and
 * notices to standard error, each flushed at once. When atStepEnd is set, stepExecuted only holds
 * its line in waiting_, and endLastStep completes and writes it, so endLastStep has to run before
 * the next step's line replaces the held one.
 */
#include "console.h"

#include "panel/controls.h"
#include "playback/readings.h"

#include <cstdio>
#include <string>

namespace {

std::string oneLine(std::string text) {
    for (char& c : text)
        if (c == '\n' || c == '\r')
            c = ' ';
    return text;
}

} // namespace

void SayError(const Text& text) {
    std::fprintf(stderr, "kestrap-play: %s\n", oneLine(text.shown()).c_str());
    std::fflush(stderr);
}

void SayLine(const Text& text) {
    std::fprintf(stdout, "%s\n", text.shown().c_str());
    std::fflush(stdout);
}

void ConsoleView::markStep(int item) {
    // An item outside the list (a return to no step of it) leaves the step.
    if (item >= 0 && item < STEP_COUNT)
        cursor_ = item;
}

void ConsoleView::stepExecuted(const ExecutedStep& step) {
    if (!quiet_) {
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - began_).count();
        const Text line = TR("player", "%1  步骤 %2  %3")
                              .arg(Decimal(seconds, 3))
                              .arg(step.step + 1)
                              .arg(StepReading(step.text, step.read));
        if (atStepEnd)
            waiting_ = line;
        else
            SayLine(line);
    }
    // Called even when quiet, because the session counts steps and ends the play from here.
    if (afterStep)
        afterStep(step);
}

void ConsoleView::endLastStep() {
    if (waiting_.empty() || !atStepEnd)
        return;
    SayLine(Text::joined({waiting_, Text::verbatim("  "), atStepEnd()}));
    // Emptied so that a second call writes nothing.
    waiting_ = Text();
}

void ConsoleView::message(const Text& title, const Text& text) {
    SayError(TR("player", "%1：%2").arg(title).arg(text));
}
