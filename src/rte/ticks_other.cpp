// The engine's timers tick from the toolkit's precise timer where the system
// offers no kernel timer of the kind Linux has.

#include "ticks.h"

namespace rte {

std::unique_ptr<TickSource> makeTickSource(QObject* owner, std::function<void()> tick) {
    return makeToolkitTickSource(owner, std::move(tick));
}

} // namespace rte
