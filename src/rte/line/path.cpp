// Whether a path can name a device at all, and whether a line can take the
// settings: the same questions on every system, each answering the first
// in its own words (system.h).

#include "device.h"
#include "system.h"

namespace rte::line {

bool pathUsable(const QString& path, OpenFailure* failure) {
    QString why;
    const int problem = pathProblem(path, &why);
    if (problem == PATH_FINE)
        return true;
    failure->kind = problem == PATH_TOO_LONG ? COM_FAILURE_NAME_TOO_LONG : COM_FAILURE_NOT_A_PATH;
    failure->text = why.toUtf8();
    return false;
}

bool settingsSupported(const Settings& s) {
    return s.baudRate > 0 && s.baudRate <= 0x7fffffff && s.dataBits >= 5 && s.dataBits <= 8 &&
           (s.stopBits == 1 || s.stopBits == 2);
}

} // namespace rte::line
