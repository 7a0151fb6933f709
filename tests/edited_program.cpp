// The panel's own edit of a program, for killing at each of its system
// calls: "change FOLDER EDIT STEP" starts the panel in the program folder
// FOLDER, makes step STEP (1 to 20) current as a click does, and chooses
// EDIT (insert, delete, up, down, duplicate) from the step list's menu,
// answering a question about jumps to a deleted step with its first button;
// "recover FOLDER" starts the panel there and ends it, which is what a start
// does with what a killed edit left.

#include "app/startup.h"
#include "panel/controls.h"
#include "panel/state.h"
#include "rte/commands.h"
#include "rte/settings.h"
#include "rte/testing.h"
#include "rte/ui.h"
#include "steps/program.h"

#include <QAction>
#include <QCoreApplication>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

int commandFor(const char* edit) {
    const struct {
        const char* name;
        int control;
    } edits[] = {{"insert", PANEL_INSERTSTEP},
                 {"delete", PANEL_DELETESTEP},
                 {"up", PANEL_MOVEUP},
                 {"down", PANEL_MOVEDOWN},
                 {"duplicate", PANEL_DUPLICATE}};
    for (const auto& e : edits)
        if (std::strcmp(edit, e.name) == 0)
            return e.control;
    return 0;
}

// Runs what the event loop has been given so far: the callback the menu
// entry queued, and what it left for after it.
void runQueued() {
    bool reached = false;
    QTimer::singleShot(0, [&reached] { reached = true; });
    while (!reached)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

} // namespace

int main(int argc, char* argv[]) {
    const bool change = argc == 5 && std::strcmp(argv[1], "change") == 0;
    if (!change && !(argc == 3 && std::strcmp(argv[1], "recover") == 0))
        return 2;
    const int control = change ? commandFor(argv[3]) : 0;
    const int step = change ? std::atoi(argv[4]) - 1 : 0;
    if (change && (control == 0 || step < 0 || step >= STEP_COUNT))
        return 2;
    // Settings of its own beside the program folder: the user's are never
    // touched, and the folder holds only what the edit makes.
    const std::string settings = std::string(argv[2]) + ".settings.ini";
    SetUserSettingsFile(settings.c_str());
    SetProgramName("kestrap", "Kestrap");
    if (InitCVIRTEEx(nullptr, argv, nullptr) == 0)
        return 3;
    PanelOptions options;
    options.form = KESTRAP_FORM;
    options.programFolder = argv[2];
    options.board = false;
    options.monitor = false;
    if (StartPanel(options) < 0) {
        std::fprintf(stderr, "cannot load the panel: %s\n", LoadErrorText());
        return 3;
    }
    int status = 0;
    if (change) {
        rte::setQuestionHandler(
            [](const QString&, const QString&, const QStringList&) { return 0; });
        rte::setPopupHandler([&status](const QString& title, const QString& message) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(title), qPrintable(message));
            status = 1;
        });
        MakeCurrent(step);
        runQueued();
        // Marks in a trace where the edit begins and ends: the calls before
        // and after it change nothing, so there is no point in killing the
        // program there.
        (void)getppid();
        static_cast<CommandControl*>(rte::controlWidget(panelHandle, control))->action()->trigger();
        runQueued();
        (void)getppid();
    }
    EndPanel();
    return status;
}
