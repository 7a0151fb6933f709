// What the tests ask of a POSIX system: FIFOs, links, and the far side of a
// pseudo-terminal, with a fresh device name for each board.

#include "fixture.h"

#include "rte/rs232.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace fixture {

// Closes the slave descriptors create() kept open; until then their device names stay in use.
Board::~Board() {
    for (int fd : passedBy_)
        ::close(fd);
}

bool Board::create() {
    // The last try is taken whatever locks it: holding it as well would
    // leave the test's own device held.
    for (int tries = 0;; ++tries) {
        // Up to ten devices are opened, tries 0 to 9.
        if (!pty.open())
            return false;
        if (tries == 9 || !ComDeviceLockedByOther(pty.slavePath().c_str()))
            break;
        // Holding the slave side open keeps its name taken, so the next open gets another device.
        // O_NOCTTY stops it from becoming the program's controlling terminal.
        const int held = ::open(pty.slavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (held < 0)
            break;
        passedBy_.push_back(held);
    }
    port = ComPortNumberForDevice(pty.slavePath().c_str(), "test board");
    return port > 0;
}

// The umask still narrows mode 0666. A path that already exists is a failure, with the reason in
// why.
bool makeFifo(const QByteArray& path, QString* why) {
    if (::mkfifo(path.constData(), 0666) == 0)
        return true;
    *why = QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

// The target is stored as text and need not exist; a relative one is resolved from the link's own
// folder.
bool makeSymlink(const QByteArray& target, const QByteArray& path, QString* why) {
    if (::symlink(target.constData(), path.constData()) == 0)
        return true;
    *why = QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

// A non-blocking open for writing fails with ENXIO when a FIFO has no reader. Any other failure,
// such as a missing path, gives false.
bool fifoUnread(const QByteArray& path) {
    const int fd = ::open(path.constData(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0)
        ::close(fd);
    return fd == -1 && errno == ENXIO;
}

bool permissionsApply(QString* why) {
    if (geteuid() != 0)
        return true;
    *why = QStringLiteral("root may open any device");
    return false;
}

bool folderPermissionsApply(QString* why) {
    if (geteuid() != 0)
        return true;
    *why = QStringLiteral("root may write in any folder");
    return false;
}

bool portsExclusive(QString*) { return true; }

bool fileOnPathRefused() { return true; }

// An existing file at the new path is replaced in one step; both paths must lie on the same file
// system.
bool replaceFile(const char* from, const char* to) { return ::rename(from, to) == 0; }

bool removeFolder(const QString& path) { return QDir(path).removeRecursively(); }

// Writes to the slave side until the system takes no more. The count is added to held, so the
// caller sets its starting value.
bool fillDevice(const Board& board, qint64* held, QString* why) {
    const int writer = ::open(board.pty.slavePath().c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY);
    if (writer < 0) {
        *why = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    const std::string chunk(256, '.');
    for (;;) {
        const ssize_t n = ::write(writer, chunk.data(), chunk.size());
        if (n > 0)
            *held += n;
        else if (n < 0 && errno != EINTR)
            break;
    }
    // Taken before later calls can change errno: EAGAIN means the buffer is full, anything else is
    // a real error.
    const bool full = errno == EAGAIN;
    *why = full ? QString() : QString::fromLocal8Bit(std::strerror(errno));
    ::close(writer);
    return full;
}

bool simulatedBoardBuilt(QString*) { return true; }

// The old values are read before the body overwrites them, so the destructor can put them back.
Home::Home() : saved_{qEnvironmentVariable("HOME"), qEnvironmentVariable("XDG_CONFIG_HOME")} {
    qputenv("HOME", dir_.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", dir_.filePath(".config").toLocal8Bit());
}

Home::~Home() {
    qputenv("HOME", saved_[0].toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", saved_[1].toLocal8Bit());
}

QString Home::settings() const { return dir_.filePath(".config"); }

// The port is a symbolic link to the slave device, so its name can vanish while the
// pseudo-terminal stays open. An existing link makes this fail.
bool PluggedPort::plug(const QString& folder) {
    if (!board.pty.open())
        return false;
    name = QDir(folder).filePath(QStringLiteral("port"));
    if (!QFile::link(QString::fromStdString(board.pty.slavePath()), name))
        return false;
    port = ComPortNumberForDevice(QFile::encodeName(name).constData());
    return port > 0;
}

// Removes only the link, not the device it points to.
bool PluggedPort::unplug() { return QFile::remove(name); }

QStringList portSpellings(const QString& name) { return {name}; }

bool lockFilesKept(QString*) { return true; }

// The master side reports a hang-up while no one holds the device.
bool deviceHeld(const Board& board) {
    // POLLHUP is reported without being asked for, and the zero timeout keeps the call from
    // waiting.
    pollfd p{board.pty.masterFd(), POLLIN, 0};
    poll(&p, 1, 0);
    return !(p.revents & POLLHUP);
}

long lineSpeed(const Board& board) {
    termios t{};
    tcgetattr(board.pty.masterFd(), &t);
    // The B constants are codes, not necessarily rates, so each is mapped: B9600 gives 9600, an
    // unlisted speed -1.
    switch (cfgetospeed(&t)) {
    case B1200: return 1200;
    case B2400: return 2400;
    case B4800: return 4800;
    case B9600: return 9600;
    case B19200: return 19200;
    case B38400: return 38400;
    case B57600: return 57600;
    case B115200: return 115200;
    default: return -1;
    }
}

bool linePlain8N1(const Board& board) {
    termios t{};
    tcgetattr(board.pty.masterFd(), &t);
    // CSIZE masks out the data bits; the other flags stand for parity, a second stop bit, and
    // hardware and software flow control.
    return (t.c_cflag & CSIZE) == CS8 && (t.c_cflag & (PARENB | CSTOPB | CRTSCTS)) == 0 &&
           (t.c_iflag & (IXON | IXOFF)) == 0;
}

} // namespace fixture
