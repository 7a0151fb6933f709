#include "device.h"

#include "rte/rs232.h"

#include <QSocketNotifier>

#include <cerrno>
#include <unistd.h>
#include <vector>

namespace board {
namespace {

// At most this much is read per notification, so a flood cannot hold the
// event loop.
constexpr int kChunkBytes = 4096;

// How many new devices are passed by, at most, for a name a lock names.
constexpr int kNameTries = 10;

} // namespace

Device::Device(QObject* parent) : QObject(parent) {
    observer_ = AddComPortObserver([this](int port, ComPortEvent event, const ComLineSettings& s) {
        portEvent(port, event, s.baudRate);
    });
}

Device::~Device() {
    blockSignals(true); // its owner may be half gone by now
    RemoveComPortObserver(observer_);
    unplug();
}

// What the panel does with the board's port. Only while the panel holds it
// is there a line to read: with no one on the far side the master side
// reports a hang-up without end.
void Device::portEvent(int port, int event, long baudRate) {
    if (port == 0 || port != port_ || !pluggedIn())
        return;
    switch (event) {
    case COM_PORT_OPENED:
        if (notifier_)
            notifier_->setEnabled(true);
        setLineOpen(true);
        break;
    case COM_PORT_CLOSED:
        if (notifier_)
            notifier_->setEnabled(false);
        setLineOpen(false);
        break;
    case COM_LINE_SETTINGS:
        if (baudRate != baudRate_) {
            baudRate_ = baudRate;
            emit baudRateChanged();
        }
        break;
    }
}

bool Device::plugIn() {
    unplug();
    // A new device takes the lowest free name, which a program that just let
    // go of an earlier device of that name may still lock: such names are
    // held (so that the next try gets another) and let go of once one is
    // found that no running program's lock names, or the tries run out.
    std::vector<PseudoTerminal> passedBy;
    for (int tries = 0;; ++tries) {
        if (!pty_.open()) {
            error_ = QString::fromLocal8Bit(pty_.errorText().c_str());
            return false;
        }
        if (tries == kNameTries || !ComDeviceLockedByOther(pty_.slavePath().c_str()))
            break;
        passedBy.push_back(std::move(pty_));
    }
    const int port = ProvideComPort(port_, pty_.slavePath().c_str(), TR("board", "模拟舵机板"));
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
