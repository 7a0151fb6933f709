#pragma once

// The board's line: a port opened with the line settings the board speaks,
// and what the board sends drained.

// Opens the port at the baud rate with 8 data bits, no parity, 1 stop bit
// and an output queue of 512 bytes (OpenComConfig, rte/rs232.h).
int OpenBoardLine(int port, long baudRate);

// The receive handler: reads at most 9 waiting bytes, then empties the input
// queue. Touches nothing but the port it is called for.
void comcallback(int portNo, int eventMask, void* callbackData);
