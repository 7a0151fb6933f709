/* Two pseudo-terminals joined back to back, for the tests of a Windows build
 * under Wine: link A names the slave side of one, link B the other's, and
 * what is written to either slave comes out of the other. Wine shows each
 * link as a COM port (tests/wine/ports), so a test opens the panel's port on
 * A and plays the board on B.
 *
 *   ptypair LINK_A LINK_B KEEP
 *
 * Runs while the file KEEP exists. Then it removes the links and closes both
 * masters, which the programs that still have either slave open see as a
 * hang-up: the board unplugged. It holds the slaves open itself meanwhile,
 * so that nothing hangs up before then. (Its parent is no guide to whether
 * its test still runs: Wine starts it through a process that ends at once.
 * A test that dies leaves its KEEP file, which goes with the run's folder.) */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

static int openPair(const char* link, int* slave) {
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
        return -1;
    const char* name = ptsname(master);
    if (!name || (*slave = open(name, O_RDWR | O_NOCTTY)) < 0)
        return -1;
    struct termios t;
    if (tcgetattr(*slave, &t) == 0) {
        cfmakeraw(&t);
        tcsetattr(*slave, TCSANOW, &t);
    }
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    /* Through a new name and a rename, so that the link is never half made. */
    char temporary[4096];
    snprintf(temporary, sizeof temporary, "%s.new", link);
    unlink(temporary);
    if (symlink(name, temporary) != 0 || rename(temporary, link) != 0)
        return -1;
    return master;
}

static const char* keep;

/* Moves what one master has to the other; 0 once either side failed, or
 * once the keep file is gone while a side that reads nothing holds it up. */
static int relay(int from, int to) {
    char buf[4096];
    ssize_t n = read(from, buf, sizeof buf);
    if (n < 0)
        return errno == EAGAIN || errno == EINTR;
    for (ssize_t done = 0; done < n;) {
        ssize_t w = write(to, buf + done, (size_t)(n - done));
        if (w < 0 && errno != EAGAIN && errno != EINTR)
            return 0;
        if (w < 0) {
            if (access(keep, F_OK) != 0)
                return 0;
            struct pollfd p = {to, POLLOUT, 0};
            poll(&p, 1, 50);
            continue;
        }
        done += w;
    }
    return 1;
}

int main(int argc, char* argv[]) {
    if (argc != 4)
        return 2;
    /* Nothing of the caller's held open: CTest waits for its output pipes. */
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    keep = argv[3];
    int slaveA = -1, slaveB = -1;
    int a = openPair(argv[1], &slaveA);
    int b = a < 0 ? -1 : openPair(argv[2], &slaveB);
    int running = a >= 0 && b >= 0;
    while (running) {
        struct pollfd p[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
        if (poll(p, 2, 50) > 0) {
            if (p[0].revents & POLLIN)
                running = relay(a, b);
            if (running && (p[1].revents & POLLIN))
                running = relay(b, a);
        }
        running = running && access(keep, F_OK) == 0;
    }
    unlink(argv[1]);
    unlink(argv[2]);
    close(a);
    close(b);
    close(slaveA);
    close(slaveB);
    return 0;
}
