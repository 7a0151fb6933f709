/*
 * Gives the shared panel handle and port number their storage, initially zero.
 */
#include "panel/state.h"

int panelHandle = 0;
int ComPort = 0;
