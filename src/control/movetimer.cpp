/*
 * Drives paced moves from a panel timer control: starting a move sets and enables it, and its
 * ticks come back through MoveTick.
 */
#include "movetimer.h"

#include "move.h"
#include "panel/controls.h"
#include "panel/state.h"
#include "rte/ui.h"

namespace {

// A new interval restarts the timer's count, running or not.
void startTimer(double seconds) {
    // In seconds: MoveTo passes periodMs / 1000.0, so 40 ms arrives as 0.04.
    SetCtrlAttribute(panelHandle, PANEL_MOVETIMER, ATTR_INTERVAL, seconds);
    SetCtrlAttribute(panelHandle, PANEL_MOVETIMER, ATTR_ENABLED, 1);
}

void stopTimer() { SetCtrlAttribute(panelHandle, PANEL_MOVETIMER, ATTR_ENABLED, 0); }

} // namespace

void PaceMovesByPanelTimer() { SetMoveClock({startTimer, stopTimer}); }

int MOVETIMERCBK(int, int, int event, void*, int, int) {
    if (event == EVENT_TIMER_TICK)
        MoveTick();
    return 0;
}
