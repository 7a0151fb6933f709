#pragma once

// The system's reasons in the program's messages come as the system gives
// them, in every message alike: the toolkit's own wording of a few of them
// (in the language the panel shows) is taken back to the system's.

#include <QString>

namespace rte {

// The reason as the system gives it, for a reason the toolkit reported
// (QIODevice::errorString and the like); any other text as it stands.
QString systemReason(const QString& toolkitText);

} // namespace rte
