#include "harness.h"

#include "app/callbacks.h"
#include "app/shell.h"
#include "panel/controls.h"
#include "panel/state.h"
#include "rte/testing.h"
#include "rte/ui.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

namespace fuzzing {
namespace {
QList<QPair<QString, QString>> popups;
QTemporaryDir* work = nullptr;
} // namespace

void fail(const char* what, const char* file, int line) {
    std::fprintf(stderr, "property failed: %s (%s:%d)\n", what, file, line);
    std::abort();
}

void startPanelOnce() {
    if (QApplication::instance())
        return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // A memory-backed folder where there is one: every save syncs its file.
    const QString shm = QStringLiteral("/dev/shm");
    work = QFileInfo(shm).isWritable()
               ? new QTemporaryDir(shm + QStringLiteral("/kestrap-fuzz-XXXXXX"))
               : new QTemporaryDir;
    // Gone when the run ends, whether the replayer returns or the fuzzer
    // calls exit; a run that ends on a finding keeps it for a look.
    std::atexit([] {
        delete work;
        work = nullptr;
    });
    // The toolkit's run-time folder, which it would otherwise make in /tmp
    // and leave there.
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") && QDir(work->path()).mkdir("runtime")) {
        const QString runtime = work->filePath(QStringLiteral("runtime"));
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    }
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
    QDir::setCurrent(work->path());
    RegisterPanelCallbacks();
    panelHandle = LoadPanel(0, KESTRAP_FORM, PANEL);
    if (panelHandle < 0) {
        std::fprintf(stderr, "cannot load the panel: %s\n", LoadErrorText());
        std::abort();
    }
    rte::setPopupHandler([](const QString& t, const QString& m) { popups.append({t, m}); });
}

QString workFolder() { return work ? work->path() : QString(); }

QList<QPair<QString, QString>> takePopups() {
    QList<QPair<QString, QString>> out;
    out.swap(popups);
    return out;
}

void checkOnly(int step) {
    for (int i = 0; i < STEP_COUNT; ++i)
        CheckListItem(panelHandle, PANEL_STEPLIST, i, i == step);
}

int checkedItem() {
    int found = -1;
    for (int i = 0; i < STEP_COUNT; ++i) {
        int checked = 0;
        IsListItemChecked(panelHandle, PANEL_STEPLIST, i, &checked);
        if (checked)
            found = found == -1 ? i : -2;
    }
    return found;
}

QByteArray readFile(const QString& path, bool* exists) {
    QFile f(path);
    *exists = f.open(QIODevice::ReadOnly);
    return *exists ? f.readAll() : QByteArray();
}

} // namespace fuzzing
