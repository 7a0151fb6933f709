/*
 * Creates a pseudo-terminal pair, keeps its master descriptor and moves bytes over it. A master_
 * of -1 means no pair is held; close(), the destructor and the moves all rely on that. The master
 * is non-blocking, so transfers do their waiting in poll(). The read calls return what they have
 * gathered, possibly nothing, when time runs out or the line fails.
 */
#include "pty.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>
#include <utility>

PseudoTerminal::~PseudoTerminal() { close(); }

// master_ already has its default of -1 here, so the close() inside the assignment finds nothing
// to release.
PseudoTerminal::PseudoTerminal(PseudoTerminal&& other) noexcept { *this = std::move(other); }

PseudoTerminal& PseudoTerminal::operator=(PseudoTerminal&& other) noexcept {
    if (this != &other) {
        close();
        // Leaving -1 behind keeps the other object's destructor from closing the descriptor now
        // owned here.
        master_ = std::exchange(other.master_, -1);
        slavePath_ = std::move(other.slavePath_);
        error_ = std::move(other.error_);
        other.slavePath_.clear();
    }
    return *this;
}

bool PseudoTerminal::open() {
    close();
    int fd = posix_openpt(O_RDWR | O_NOCTTY);
    if (fd < 0 || grantpt(fd) != 0 || unlockpt(fd) != 0) {
        // Taken before ::close, which may overwrite errno.
        error_ = std::strerror(errno);
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    char name[128];
    if (ptsname_r(fd, name, sizeof name) != 0) {
        error_ = std::strerror(errno);
        ::close(fd);
        return false;
    }
    // The line discipline lives on the slave side; make it raw now so that
    // nothing is echoed or translated even before the device is configured.
    int slave = ::open(name, O_RDWR | O_NOCTTY);
    if (slave >= 0) {
        termios t{};
        if (tcgetattr(slave, &t) == 0) {
            cfmakeraw(&t);
            tcsetattr(slave, TCSANOW, &t);
        }
        ::close(slave);
    }
    // A full line then makes write() see EAGAIN instead of blocking inside the system call.
    int flags = fcntl(fd, F_GETFL);
    fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    master_ = fd;
    slavePath_ = name;
    error_.clear();
    return true;
}

void PseudoTerminal::close() {
    if (master_ >= 0)
        ::close(master_);
    master_ = -1;
}

bool PseudoTerminal::write(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            // Waits up to 100 ms for room, then retries from the first unwritten byte.
            pollfd p{master_, POLLOUT, 0};
            poll(&p, 1, 100);
        } else {
            error_ = std::strerror(errno);
            return false;
        }
    }
    return true;
}

namespace {
using Clock = std::chrono::steady_clock;

int msLeft(Clock::time_point end) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    // Never negative, since poll() takes a negative timeout as waiting without limit.
    return left > 0 ? static_cast<int>(left) : 0;
}
} // namespace

std::string PseudoTerminal::read(int timeoutMs, int quietMs) {
    std::string out;
    auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (master_ >= 0) {
        // The first byte may use all the time left; later ones get quietMs, cut to the remainder:
        // with quietMs 20 and 5 ms left, it waits 5.
        int wait = out.empty() ? msLeft(end) : std::min(quietMs, msLeft(end));
        pollfd p{master_, POLLIN, 0};
        if (poll(&p, 1, wait) <= 0 || !(p.revents & POLLIN))
            break;
        char buf[4096];
        ssize_t n = ::read(master_, buf, sizeof buf);
        if (n <= 0)
            break;
        out.append(buf, static_cast<std::size_t>(n));
    }
    return out;
}

std::string PseudoTerminal::readExactly(std::size_t count, int timeoutMs) {
    std::string out;
    auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (master_ >= 0 && out.size() < count) {
        pollfd p{master_, POLLIN, 0};
        if (poll(&p, 1, msLeft(end)) <= 0 || !(p.revents & POLLIN))
            break;
        char buf[4096];
        // Asks only for what is missing, so later bytes stay queued: with count 5 and 3 gathered,
        // at most 2.
        ssize_t n = ::read(master_, buf, std::min(sizeof buf, count - out.size()));
        if (n <= 0)
            break;
        out.append(buf, static_cast<std::size_t>(n));
    }
    return out;
}
