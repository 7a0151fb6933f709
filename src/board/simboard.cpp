// The simulated board as the program sees it: started once, its port, and
// the panel its window opens beside.

#include "simboard.h"

#include "window.h"

#include "rte/placement.h"
#include "rte/status.h"

#include <algorithm>
#include <vector>

namespace board {
namespace {
BoardWindow* theWindow = nullptr;
} // namespace

BoardWindow* SimulatedBoardWindow() { return theWindow; }

} // namespace board

int StartSimulatedBoard() {
    if (board::theWindow)
        return board::theWindow->device().port();
    auto* window = new board::BoardWindow;
    if (!window->device().plugIn()) {
        delete window;
        return RTE_ERR_PORT_OPEN_FAILED;
    }
    board::theWindow = window;
    // The panel opens where this window still fits beside it, where the
    // screen is wide enough for both.
    rte::reserveRoomBeside(board::kWidth + 16);
    return window->device().port();
}

int SimulatedBoardPort() { return board::theWindow ? board::theWindow->device().port() : 0; }

void PlaceSimulatedBoardBy(int panel, const int* keepVisible, int count) {
    if (board::theWindow)
        board::theWindow->placeBy(
            panel,
            std::vector<int>(keepVisible, keepVisible + (keepVisible ? std::max(count, 0) : 0)));
}
