// Stop requests on POSIX systems: SIGTERM, SIGINT and SIGHUP, turned into a
// byte on a pipe that the event loop watches, with a deadline (an alarm) for
// a program that does not get to the pipe in time.

#include "engine.h"
#include "termination.h"

#include <QSocketNotifier>
#include <QTimer>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace rte {
namespace {

// How long the event loop has to end the program while the program is
// still starting, before its event loop first runs, since a loaded machine
// can make the start slow, and a request ended by the deadline ends without
// what a normal end keeps (the settings); once it runs, the handler's.
constexpr unsigned kStartDeadlineSeconds = 10;

int pipeFds[2] = {-1, -1};
volatile std::sig_atomic_t requests = 0;
volatile std::sig_atomic_t looping = 0; // the event loop has run
bool actedOn = false;

unsigned deadline() {
    const unsigned ownDeadline = stopRequestDeadline();
    return looping || ownDeadline > kStartDeadlineSeconds ? ownDeadline : kStartDeadlineSeconds;
}

// Only async-signal-safe work here: the event loop does the rest.
void onSignal(int) {
    if (requests > 0)
        ::_exit(0); // asked again: at once
    requests = 1;
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(pipeFds[1], &c, 1);
    ::alarm(deadline());
}

// The deadline has passed with the program still there.
void onDeadline(int) { ::_exit(0); }

} // namespace

void installTerminationRequests() {
    if (pipeFds[0] >= 0 || ::pipe(pipeFds) != 0)
        return;
    for (int fd : pipeFds) {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGALRM})
        sigaddset(&sa.sa_mask, sig);
    sa.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(sig, &sa, nullptr);
    sa.sa_handler = onDeadline;
    ::sigaction(SIGALRM, &sa, nullptr);
}

void watchTerminationRequests() {
    if (pipeFds[0] < 0)
        return;
    auto* notifier = new QSocketNotifier(pipeFds[0], QSocketNotifier::Read);
    QObject::connect(notifier, &QSocketNotifier::activated, [] {
        char buf[64];
        while (::read(pipeFds[0], buf, sizeof buf) > 0) {
        }
        actedOn = true;
        if (void (*handler)() = stopRequestHandler())
            handler();
        else
            QuitUserInterface(0);
    });
    // Called the first time the event loop runs: from then on a request
    // that is not got to in time is ended within the short deadline.
    QTimer::singleShot(0, [] {
        looping = 1;
        if (requests > 0)
            ::alarm(stopRequestDeadline());
    });
}

bool terminationRequested() { return actedOn; }

void terminationLoopEnded() {
    if (actedOn)
        ::alarm(0);
}

} // namespace rte
