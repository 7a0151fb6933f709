#include "datafiles.h"

#include "display.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {
QString lastFormFolder;
}

void rte::setFormFolder(const QString& folder) { lastFormFolder = folder; }
QString rte::formFolder() { return lastFormFolder; }

QString rte::findBesideProgram(const QString& name) {
    const QDir programDir(QCoreApplication::applicationDirPath());
    const QString beside = programDir.filePath(name);
    if (QFileInfo::exists(beside))
        return beside;
    const QString installed = QDir::cleanPath(
        programDir.filePath(QStringLiteral("../share/%1/%2")
                                .arg(QString::fromLocal8Bit(rte::programFolderName()), name)));
    return QFileInfo::exists(installed) ? installed : beside;
}
