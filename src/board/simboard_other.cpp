// Where the system has no pseudo-terminals there is no simulated board: the
// port list holds the machine's own ports only.

#include "simboard.h"

#include "rte/status.h"

int StartSimulatedBoard() { return RTE_ERR_PORT_OPEN_FAILED; }

int SimulatedBoardPort() { return 0; }

void PlaceSimulatedBoardBy(int, const int*, int) {}
