// Whether a path can name a device at all, the same question on every
// system, each answering in its own words (system.h).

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

} // namespace rte::line
