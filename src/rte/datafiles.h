#pragma once

// Internal to the engine: where the program's own files (its forms, its
// translations) are found.

#include <QString>
#include <QStringList>

namespace rte {
// A file of the program's by its relative name: next to the program (a build
// tree, a Windows install) or in the installed data folder, share/<program>
// beside the program's bin folder. The first that exists wins; without any,
// the first place is returned, to be reported missing.
QString findBesideProgram(const QString& name);

// The folders of the forms loaded, the latest first, where the program's
// other files (its translations) are looked for first; none before a form is
// loaded.
void addFormFolder(const QString& folder);
QStringList formFolders();
} // namespace rte
