// What the serial layer asks of Windows beside QSerialPort. Windows keeps
// no lock files (a port in use cannot be opened a second time) and says
// nothing of who holds a port; QSerialPort writes in the background and its
// own buffer is the device's queue here.

#include "system.h"

#include "rte/reasons.h"
#include "rte/serialline_win.h"

#include <QRegularExpression>
#include <QSerialPort>
#include <QSerialPortInfo>
#include <algorithm>

namespace rte::line {
namespace {
// What is handed to the system at a time: about what a USB adapter holds.
constexpr qint64 kDeviceShare = 4096;
constexpr int kMaxPath = 260;
} // namespace

qint64 writeSome(QSerialPort& port, const char* data, qint64 size, QString* error) {
    const qint64 room = kDeviceShare - port.bytesToWrite();
    if (room <= 0)
        return 0;
    const qint64 n = std::min(room, size);
    if (port.write(data, n) != n) {
        if (error)
            *error = rte::systemReason(port.errorString());
        return -1;
    }
    return n;
}

qint64 deviceOutQueue(QSerialPort& port) { return port.bytesToWrite(); }

bool hungUp(QSerialPort&) { return false; }

void readWaiting(QSerialPort&, QByteArray*) {}

QObject* watchWritable(QSerialPort& port, std::function<void()> ready) {
    auto* watcher = new QObject;
    QObject::connect(&port, &QSerialPort::bytesWritten, watcher,
                     [ready = std::move(ready)](qint64) { ready(); });
    return watcher;
}

int pathProblem(const QString& path, QString* reason) {
    bool control = false;
    for (const QChar c : path)
        control = control || c.unicode() < 0x20 || c.unicode() == 0x7F;
    if (path.trimmed().isEmpty() || control) {
        *reason = QStringLiteral("The parameter is incorrect.");
        return NOT_A_PATH;
    }
    if (path.size() >= kMaxPath) {
        *reason = QStringLiteral("The filename or extension is too long.");
        return PATH_TOO_LONG;
    }
    return PATH_FINE;
}

Lock deviceLock(const QString&) { return {}; }

bool removeLock(const Lock&, QString*) { return true; }

Holder deviceHolder(const QString&) { return {}; }

// Windows numbers its ports itself: COMn, also written \\.\COMn.
int systemPortNumber(const QString& path) {
    static const QRegularExpression re(QStringLiteral("^(?:\\\\\\\\\\.\\\\)?COM(\\d+)$"),
                                       QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(path);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

QString usersPath(const QString& path) {
    const int n = systemPortNumber(path);
    return n > 0 ? systemDevicePath(n) : path;
}

QString systemDevicePath(int port) {
    return port > 0 ? QStringLiteral("COM%1").arg(port) : QString();
}

// Past the numbers Windows gives its own ports.
int firstFreeNumber() { return 1000; }

// Windows ports are names, not files: ask Windows for that one name, which
// knows a port whether or not the port lists show it.
bool deviceExists(const QString& path) { return win32::SerialLine::exists(path); }

QString listedPath(const QSerialPortInfo& info) { return info.portName(); }

// Windows does not keep a user from a port by file permissions.
bool accessDenied(const QString&) { return false; }

} // namespace rte::line
