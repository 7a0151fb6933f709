// Starting the engine without a display, the program's name, and the
// event loop.

#include "engine.h"

#include "programname.h"
#include "termination.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <csignal>

namespace {

int qtArgc = 1;
char* qtArgv[2] = {nullptr, nullptr};
char noName[] = "program";
QByteArray programName; // how the program is started
QByteArray title;       // how it is shown

void (*stopHandler)() = nullptr;
// Read by the signal handler that catches a request.
volatile std::sig_atomic_t stopDeadline = 1;

} // namespace

void SetStopRequestHandler(void (*handler)(), unsigned deadlineSeconds) {
    stopHandler = handler;
    stopDeadline = static_cast<std::sig_atomic_t>(deadlineSeconds > 0 ? deadlineSeconds : 1);
}

void (*rte::stopRequestHandler())() { return stopHandler; }

unsigned rte::stopRequestDeadline() { return static_cast<unsigned>(stopDeadline); }

void SetProgramName(const char* name, const char* shownAs) {
    programName = name ? name : "";
    title = shownAs ? shownAs : "";
}

char* rte::nameProgram(char** argv) {
    char* start = argv && argv[0] ? argv[0] : noName;
    if (programName.isEmpty())
        programName = QFileInfo(QString::fromLocal8Bit(start)).fileName().toLocal8Bit();
    if (title.isEmpty())
        title = QString::fromLocal8Bit(programName).toUtf8();
    return start;
}

const char* rte::programFolderName() { return programName.constData(); }

const char* rte::programTitle() { return title.constData(); }

int InitEngine(char** argv) {
    if (QCoreApplication::instance())
        return 1;
    qtArgv[0] = rte::nameProgram(argv);
    rte::installTerminationRequests();
    auto* app = new QCoreApplication(qtArgc, qtArgv);
    app->setApplicationName(QString::fromUtf8(title));
    rte::watchTerminationRequests();
    return 1;
}

int RunUserInterface() {
    if (!QCoreApplication::instance())
        return RTE_ERR_NOT_INITIALIZED;
    // Asked to stop while the program started (in a message box that start-up
    // showed, say): the close has been done, and a loop started now would wait
    // for an end that was asked for already.
    if (rte::terminationRequested())
        return 0;
    const int code = QCoreApplication::exec();
    rte::terminationLoopEnded();
    return code;
}

int QuitUserInterface(int code) {
    if (!QCoreApplication::instance())
        return RTE_ERR_NOT_INITIALIZED;
    QCoreApplication::exit(code);
    return RTE_OK;
}
