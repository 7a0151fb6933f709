#pragma once

// Internal to the serial layer: what a line at its baud rate would still be
// sending of what was handed to its device, for devices that do not report
// their own (a pseudo-terminal takes everything at once).

#include "device.h"

namespace rte::line {

// The bytes a second a line carries at its settings: a start bit, the data
// bits, the parity bit if any and the stop bits for each byte.
double bytesPerSecond(const Settings& settings);

class LineRate {
public:
    explicit LineRate(const Settings& settings) : perSecond_(bytesPerSecond(settings)) {}
    // count bytes were handed to the device now.
    void handed(long long count);
    // What is still on its way at nowNs (steadyNs): never below zero.
    double left(long long nowNs) const;
    double perSecond() const { return perSecond_; }

private:
    double perSecond_;
    double bytes_ = 0;       // on its way as of stampNs_
    long long stampNs_ = 0;
};

} // namespace rte::line
