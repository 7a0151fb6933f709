// Folders are watched by their absolute paths.

#include "watch_platform.h"

#include <QDir>
#include <QFile>

namespace rte {

QString watchPath(const char* path, const std::function<void()>&,
                  std::unique_ptr<QObject>* anchor) {
    anchor->reset();
    return QDir::cleanPath(QDir().absoluteFilePath(QFile::decodeName(path)));
}

} // namespace rte
