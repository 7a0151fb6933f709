#pragma once

// Internal to the engine: the value behind an indicator.

class Led;

namespace rte {
// The indicator's value starts as the form shows it (checked is 1).
void prepareIndicator(Led* led);
} // namespace rte
