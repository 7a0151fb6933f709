#pragma once

// Internal to the serial layer: telling the port observers and the traffic
// tap (rs232.h) what happened.

#include "rte/rs232.h"

namespace rte::line {

void tellObservers(int port, ComPortEvent event, const ComLineSettings& settings = {});
void tapTraffic(int port, ComDirection direction, const char* bytes, long long count);
// Whether a tap is set: then bytes that are discarded must be read through.
bool trafficTapped();

} // namespace rte::line
