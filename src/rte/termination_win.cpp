// Stop requests on Windows: Ctrl+C and Ctrl+Break in the console of a
// console program, and the closing of that console. The system calls the
// console's handler on a thread of its own, which hands the request to the
// event loop through an event; a thread of ours keeps the deadline. A
// program of windows has no console: a session that ends closes its
// windows, which is the close box's work already.

#include "engine.h"
#include "termination.h"

#include <QTimer>
#include <QWinEventNotifier>
#include <algorithm>
#include <atomic>
#include <windows.h>

namespace rte {
namespace {

// As on other systems: how long the event loop has while the program is
// still starting, since a loaded machine can make the start slow; once it
// runs, the handler's deadline, counted from then.
constexpr unsigned kStartDeadlineSeconds = 10;

HANDLE requested = nullptr; // set by the console's thread, taken by the event loop
HANDLE loopEnded = nullptr; // set once the event loop has returned after a request
std::atomic<int> requests{0};
std::atomic<bool> looping{false}; // the event loop has run
bool actedOn = false;

[[noreturn]] void endAtOnce() {
    // Not ExitProcess: it would wait on locks that the stuck thread holds.
    ::TerminateProcess(::GetCurrentProcess(), 0);
    for (;;)
        ::Sleep(INFINITE);
}

unsigned deadline(bool loopRan) {
    const unsigned own = stopRequestDeadline();
    return loopRan || own > kStartDeadlineSeconds ? own : kStartDeadlineSeconds;
}

// Ends the program if the event loop has not ended by the deadline.
DWORD WINAPI watchDeadline(void*) {
    bool loopRan = looping;
    ULONGLONG from = ::GetTickCount64();
    for (;;) {
        if (!loopRan && looping) {
            loopRan = true;
            from = ::GetTickCount64();
        }
        const ULONGLONG end = from + deadline(loopRan) * 1000ULL;
        const ULONGLONG now = ::GetTickCount64();
        if (now >= end)
            endAtOnce();
        const DWORD slice = static_cast<DWORD>(std::min<ULONGLONG>(end - now, 100));
        if (::WaitForSingleObject(loopEnded, slice) == WAIT_OBJECT_0)
            return 0;
    }
}

BOOL WINAPI onConsoleEvent(DWORD type) {
    if (requests.fetch_add(1) > 0)
        endAtOnce(); // asked again: at once
    ::SetEvent(requested);
    // The deadline is kept on a thread of its own: the system calls the
    // handler for one event at a time, and a second Ctrl+C must get here.
    if (HANDLE watcher = ::CreateThread(nullptr, 0, watchDeadline, nullptr, 0, nullptr))
        ::CloseHandle(watcher);
    else
        watchDeadline(nullptr);
    // The system ends a program whose console is closing as soon as this
    // returns: wait for the program to end by itself (its main returning
    // ends this thread with it), which the system allows a few seconds.
    if (type == CTRL_CLOSE_EVENT || type == CTRL_LOGOFF_EVENT || type == CTRL_SHUTDOWN_EVENT)
        ::Sleep(INFINITE);
    return TRUE;
}

} // namespace

void installTerminationRequests() {
    if (requested)
        return;
    requested = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
    loopEnded = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!requested || !loopEnded)
        return;
    ::SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

void watchTerminationRequests() {
    if (!requested)
        return;
    auto* notifier = new QWinEventNotifier(requested);
    QObject::connect(notifier, &QWinEventNotifier::activated, [] {
        actedOn = true;
        if (void (*handler)() = stopRequestHandler())
            handler();
        else
            QuitUserInterface(0);
    });
    // Called the first time the event loop runs: from then on a request is
    // ended within the handler's own deadline.
    QTimer::singleShot(0, [] { looping = true; });
}

bool terminationRequested() { return actedOn; }

void terminationLoopEnded() {
    if (actedOn)
        ::SetEvent(loopEnded);
}

} // namespace rte
