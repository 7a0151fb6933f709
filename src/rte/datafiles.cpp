/*
 * Finds the program's files beside the executable or in the share folder next to its own, and
 * keeps the list of form folders that other lookups follow.
 */
#include "datafiles.h"

#include "fileio.h"
#include "programname.h"
#include "status.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
QStringList folders;
}

void rte::addFormFolder(const QString& folder) {
    // Adding a folder again moves it to the front: A, B becomes B, A when B is added.
    folders.removeAll(folder);
    folders.prepend(folder);
}

QStringList rte::formFolders() { return folders; }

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

int IsProgramDir(const char* path) {
    if (!path || !*path)
        return RTE_ERR_BAD_ARGUMENT;
    // Compares the places, not the strings, so another spelling of the same folder can match.
    return QFileInfo(QFile::decodeName(path)) == QFileInfo(QCoreApplication::applicationDirPath())
               ? 1
               : 0;
}
