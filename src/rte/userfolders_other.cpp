// The system's own folder of the user's configuration (~/.config, or
// wherever XDG_CONFIG_HOME says).

#include "userfolders.h"

#include <QStandardPaths>

namespace rte {

QString userSettingsFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

} // namespace rte
