/*
 * Opens the serial line with fixed settings and discards whatever the board sends back.
 */
#include "line.h"

#include "rte/rs232.h"

namespace {
// The line settings besides the baud rate.
enum { DATA_BITS = 8, STOP_BITS = 1, QUEUE_SIZE = 512 };
} // namespace

int OpenBoardLine(int port, long baudRate) {
    return OpenComConfig(port, "", baudRate, PARITY_NONE, DATA_BITS, STOP_BITS, QUEUE_SIZE,
                         QUEUE_SIZE);
}

void comcallback(int portNo, int, void*) {
    char buffer[10];
    const int waiting = GetInQLen(portNo);
    if (waiting <= 0)
        return;
    // At most 9 of the 10 buffer bytes are filled, leaving buffer[count] for the terminator.
    const int count = waiting < 9 ? waiting : 9;
    ComRd(portNo, buffer, count);
    buffer[count] = '\0';
    FlushInQ(portNo);
}
