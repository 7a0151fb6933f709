#include "steplist.h"

#include "panel/controls.h"
#include "panel/state.h"
#include "readings.h"
#include "rte/ui.h"
#include "steps/generate.h"
#include "steps/stepfile.h"

#include <algorithm>
#include <string>

namespace {

// The items' own labels ("步骤 1" …), as the form gives them, for the panel
// they were read from, and the figure spaces that follow each.
int labelsPanel = 0;
std::string labels[STEP_COUNT];
std::string padding[STEP_COUNT];

// Characters of a UTF-8 text.
std::size_t characters(const std::string& text) {
    std::size_t n = 0;
    for (unsigned char c : text)
        n += (c & 0xC0) != 0x80;
    return n;
}

// Each label is followed by figure spaces (as wide as a digit) up to the
// longest one, so that "步骤 9" and "步骤 10" start their readings alike.
void takeLabels() {
    if (labelsPanel == panelHandle)
        return;
    std::size_t longest = 0;
    for (int i = 0; i < STEP_COUNT; ++i) {
        char label[128] = "";
        GetLabelFromIndex(panelHandle, PANEL_STEPLIST, i, label, sizeof label);
        labels[i] = label;
        longest = std::max(longest, characters(labels[i]));
    }
    for (int i = 0; i < STEP_COUNT; ++i) {
        padding[i].clear();
        for (std::size_t n = characters(labels[i]); n < longest; ++n)
            padding[i] += "\u2007";
    }
    labelsPanel = panelHandle;
}

} // namespace

void ShowStepReading(int step) {
    if (step < 0 || step >= STEP_COUNT)
        return;
    takeLabels();
    char text[DICT_BUFFER_SIZE];
    const StepFileRead read = ReadStepText(step, text);
    // The label in the form's language, the reading in its own.
    const Text item = Text("", "%1%2  %3")
                          .arg(FormText(panelHandle, labels[step].c_str()))
                          .arg(padding[step])
                          .arg(StepReading(text, read));
    ReplaceListItem(panelHandle, PANEL_STEPLIST, step, item);
}

void ShowStepReadings() {
    for (int step = 0; step < STEP_COUNT; ++step)
        ShowStepReading(step);
}
