// Stop requests on POSIX systems: SIGTERM, SIGINT and SIGHUP, turned into a
// byte on a pipe that the event loop watches.

#include "termination.h"

#include "popup.h"
#include "registry.h"

#include <QSocketNotifier>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace rte {
namespace {

int pipeFds[2] = {-1, -1};

void onSignal(int) {
    const char c = 1;
    // Only async-signal-safe work here: the event loop does the rest.
    [[maybe_unused]] const ssize_t n = ::write(pipeFds[1], &c, 1);
}

} // namespace

void installTerminationRequests() {
    if (pipeFds[0] >= 0 || ::pipe(pipeFds) != 0)
        return;
    for (int fd : pipeFds) {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    auto* notifier = new QSocketNotifier(pipeFds[0], QSocketNotifier::Read);
    QObject::connect(notifier, &QSocketNotifier::activated, [] {
        char buf[64];
        while (::read(pipeFds[0], buf, sizeof buf) > 0) {
        }
        // A box that is up would hold the close back until someone pressed
        // its button: it goes first.
        endPopups();
        requestPanelClose();
    });
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(sig, &sa, nullptr);
}

} // namespace rte
