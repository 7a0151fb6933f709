#include "device.h"

#include "rte/rs232.h"

#include <QSocketNotifier>

#ifndef _WIN32
#include <cerrno>
#include <termios.h>
#include <unistd.h>
#endif

namespace board {
namespace {

// At most this much is read per notification, so a flood cannot hold the
// event loop.
constexpr int kChunkBytes = 4096;

#ifndef _WIN32
long baudOf(speed_t speed) {
    switch (speed) {
    case B50: return 50;
    case B75: return 75;
    case B110: return 110;
    case B134: return 134;
    case B150: return 150;
    case B200: return 200;
    case B300: return 300;
    case B600: return 600;
    case B1200: return 1200;
    case B1800: return 1800;
    case B2400: return 2400;
    case B4800: return 4800;
    case B9600: return 9600;
    case B19200: return 19200;
    case B38400: return 38400;
    case B57600: return 57600;
    case B115200: return 115200;
    case B230400: return 230400;
#ifdef B460800
    case B460800: return 460800;
#endif
#ifdef B921600
    case B921600: return 921600;
#endif
    default: return 0;
    }
}
#endif

} // namespace

Device::Device(QObject* parent) : QObject(parent) {}

Device::~Device() {
    blockSignals(true); // its owner may be half gone by now
    SetSimulatedBoardLineHook(nullptr);
    unplug();
}

#ifndef _WIN32

bool Device::plugIn() {
    unplug();
    if (!pty_.open()) {
        error_ = QString::fromLocal8Bit(pty_.errorText().c_str());
        return false;
    }
    const int port = RegisterSimulatedBoard(pty_.slavePath().c_str(), TR("board", "模拟舵机板"));
    if (port <= 0) {
        pty_.close();
        error_ = QStringLiteral("no port number");
        return false;
    }
    port_ = port;
    reader_ = Reader();
    notifier_ = new QSocketNotifier(pty_.masterFd(), QSocketNotifier::Read, this);
    notifier_->setEnabled(false);
    connect(notifier_, &QSocketNotifier::activated, this, &Device::readLine);
    SetSimulatedBoardLineHook([this](bool open) { panelOpened(open); });
    return true;
}

void Device::unplug() {
    delete notifier_;
    notifier_ = nullptr;
    pty_.close();
    setLineOpen(false);
}

bool Device::pluggedIn() const { return pty_.isOpen(); }

QString Device::devicePath() const { return QString::fromLocal8Bit(pty_.slavePath().c_str()); }

long Device::baudRate() const {
    termios t{};
    if (!pty_.isOpen() || tcgetattr(pty_.masterFd(), &t) != 0)
        return 0;
    return baudOf(cfgetospeed(&t));
}

// Only while the panel holds the port is there a line to read: with no one
// on the far side the master side reports a hang-up without end.
void Device::panelOpened(bool open) {
    if (!notifier_)
        return;
    notifier_->setEnabled(open);
    setLineOpen(open);
}

void Device::readLine() {
    char buffer[kChunkBytes];
    const ssize_t n = ::read(pty_.masterFd(), buffer, sizeof buffer);
    if (n > 0) {
        std::vector<Event> events;
        reader_.feed(buffer, static_cast<std::size_t>(n), events);
        emit received(QByteArray(buffer, static_cast<qsizetype>(n)), events);
        return;
    }
    if (n < 0 && (errno == EAGAIN || errno == EINTR))
        return;
    // The line hung up without the panel saying so (someone else had the
    // device open): quiet until the panel opens it again.
    notifier_->setEnabled(false);
    setLineOpen(false);
}

#else // No pseudo-terminals: there is no simulated board.

bool Device::plugIn() {
    error_ = QStringLiteral("pseudo-terminals are not available on this system");
    return false;
}
void Device::unplug() { setLineOpen(false); }
bool Device::pluggedIn() const { return false; }
QString Device::devicePath() const { return {}; }
long Device::baudRate() const { return 0; }
void Device::watchLine() {}
void Device::readLine() {}

#endif

void Device::setLineOpen(bool open) {
    if (open == lineOpen_)
        return;
    lineOpen_ = open;
    if (open)
        emit lineOpened();
    else
        emit lineClosed();
}

} // namespace board
