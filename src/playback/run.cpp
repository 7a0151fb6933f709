#include "run.h"

#include "panel/controls.h"
#include "panel/groups.h"
#include "panel/state.h"
#include "rte/dispatch.h"
#include "rte/ui.h"
#include "steps/history.h"
#include "steps/store.h"
#include "view.h"

#include <vector>

namespace {

void setRunGroupDimmed(int dimmed) {
    for (int control : kRunGroup)
        SetCtrlAttribute(panelHandle, control, ATTR_DIMMED, dimmed);
    // Another program is not opened under a running one, nor is this one
    // changed.
    SetCtrlAttribute(panelHandle, PANEL_OPENPROGRAM, ATTR_DIMMED, dimmed);
    for (int command : kEditCommands)
        SetCtrlAttribute(panelHandle, command, ATTR_DIMMED, dimmed);
    // After a run, undo and redo only where there is something to do.
    ShowUndoRedo();
}

class PanelView : public PlaybackView {
public:
    int currentStep() override { return CurrentStep(); }

    void showText(const char* text) override { ResetTextBox(panelHandle, PANEL_CODEBOX, text); }

    void markStep(int item) override {
        SetCtrlIndex(panelHandle, PANEL_STEPLIST, item);
        CheckListItem(panelHandle, PANEL_STEPLIST, item, 1);
        ShowSaveTarget();
        emptyNoticeLine();
    }

    void runStarted() override {
        emptyNoticeLine();
        SetCtrlAttribute(panelHandle, PANEL_GO, ATTR_LABEL_TEXT, TR("playback", "S__TOP"));
        SetCtrlVal(panelHandle, PANEL_GOLED, 1);
        setRunGroupDimmed(1);
        SetCtrlAttribute(panelHandle, PANEL_SETTINGS, ATTR_DIMMED, 1);
    }

    void runStopped() override {
        emptyNoticeLine();
        SetCtrlAttribute(panelHandle, PANEL_GO, ATTR_LABEL_TEXT, TR("playback", "__GO"));
        SetCtrlVal(panelHandle, PANEL_GOLED, 0);
        setRunGroupDimmed(0);
        SetCtrlAttribute(panelHandle, PANEL_SETTINGS, ATTR_DIMMED, 0);
    }

    // The notice line holds the notices said since it was emptied, one a
    // line. It is emptied with the next thing the view is told (a step's
    // mark, a notice, a message, a run's start or stop), at the latest when
    // the callback returns: a step's bytes go first, and nothing is painted
    // before the callback returns.
    void clearNotices() override {
        notices_.clear();
        if (clearDue_)
            return;
        clearDue_ = true;
        rte::afterCallbacks([this] { emptyNoticeLine(); });
    }

    void notice(const Text& text) override {
        clearDue_ = false; // the line is written whole here
        if (!notices_.empty())
            notices_.push_back(Text::verbatim("\n"));
        notices_.push_back(text);
        SetCtrlVal(panelHandle, PANEL_NOTICE, Text::joined(notices_));
    }

    void message(const Text& title, const Text& text) override {
        emptyNoticeLine();
        MessagePopup(title, text);
    }

private:
    void emptyNoticeLine() {
        if (!clearDue_)
            return;
        clearDue_ = false;
        SetCtrlVal(panelHandle, PANEL_NOTICE, "");
    }

    std::vector<Text> notices_;
    bool clearDue_ = false;
};

PanelView panelView;

// The timer is precise and the engine drops a tick that falls due while a
// callback runs, so the steps keep their period and never overlap.
void startTimer(double seconds) {
    SetCtrlAttribute(panelHandle, PANEL_RUNTIMER, ATTR_INTERVAL, seconds);
    SetCtrlAttribute(panelHandle, PANEL_RUNTIMER, ATTR_ENABLED, 1);
}

void stopTimer() { SetCtrlAttribute(panelHandle, PANEL_RUNTIMER, ATTR_ENABLED, 0); }

} // namespace

void ShowPlaybackOnPanel() {
    SetPlaybackView(&panelView);
    SetRunClock({startTimer, stopTimer});
}

int GOCBK(int, int, int event, void*, int, int) {
    if (event != EVENT_COMMIT)
        return 0;
    if (RunGoing()) {
        StopRun();
    } else {
        double period = 0;
        GetCtrlVal(panelHandle, PANEL_PERIOD, &period);
        StartRun(period);
    }
    // The focus stays on GO/STOP, where Space starts or stops the run: the
    // control it was on may just have been dimmed, and the next one along
    // is Quit.
    SetActiveCtrl(panelHandle, PANEL_GO);
    return 0;
}

int TIMERMCBK(int, int, int event, void*, int, int) {
    if (event == EVENT_TIMER_TICK)
        RunTick();
    return 0;
}

int StepCBK(int, int, int event, void*, int, int) {
    if (event == EVENT_COMMIT)
        SingleStep();
    return 0;
}
