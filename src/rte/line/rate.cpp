/*
 * Estimates unsent bytes by draining a count at the line's rate.
 */
#include "rate.h"

#include "rte/clock.h"

#include <algorithm>

namespace rte::line {

double bytesPerSecond(const Settings& s) {
    // With 8 data bits, no parity and 1 stop bit this is 10, so 9600 baud gives 960 bytes a
    // second.
    const double bits = 1.0 + s.dataBits + (s.parity == PARITY_NONE ? 0 : 1) + s.stopBits;
    return std::max(1.0, static_cast<double>(s.baudRate) / bits);
}

double LineRate::left(long long nowNs) const {
    const double sent = static_cast<double>(nowNs - stampNs_) / 1e9 * perSecond_;
    return std::max(0.0, bytes_ - sent);
}

void LineRate::handed(long long count) {
    const long long now = steadyNs();
    bytes_ = left(now) + static_cast<double>(count);
    stampNs_ = now;
}

} // namespace rte::line
