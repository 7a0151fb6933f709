/*
 * Counts nanoseconds from the first call, which starts the shared timer.
 */
#include "clock.h"

#include <QElapsedTimer>

namespace rte {

long long steadyNs() {
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.nsecsElapsed();
}

} // namespace rte
