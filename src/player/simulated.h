#pragma once

// kestrap-play --simulate: the simulated board's model (its six servos over
// the one reading of the wire) on a port that lives inside the program, so
// that a program plays with no port, no pseudo-terminal and no display.

#include "rte/text.h"

// Makes the simulated board's port and returns its number (a negative
// status when the engine refuses).
int StartSimulatedBoardModel();

// Where each servo of the model is sent to stand, as the board read every
// byte so far (an angle beyond its travel is its end): "0:90 1:45 …".
Text SimulatedServoAngles();
