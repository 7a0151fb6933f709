#pragma once

// The panel's move timer (PANEL_MOVETIMER) as the clock that paces moves
// under the speed limit (move.h).

// Makes the move timer the moves' clock.
void PaceMovesByPanelTimer();

// The move timer: on a tick, sends the next update of the move.
int MOVETIMERCBK(int panel, int control, int event, void* callbackData, int eventData1,
                 int eventData2);
