#pragma once

// A steady clock for measuring time within a run: nanoseconds since its
// first use, never going back.

namespace rte {
long long steadyNs();
}
