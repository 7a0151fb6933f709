// Opening a port's device over QSerialPort: the path checked first, a lock
// file left by a program that has ended removed on the way, and a failure
// told by kind, with who holds the device where the system says.

#include "device.h"
#include "serialport.h"
#include "system.h"

#include "rte/reasons.h"

#include <QFile>
#include <QFileInfo>
#include <QSerialPort>

namespace rte::line {
namespace {

int classifyOpenFailure(QSerialPort::SerialPortError error, const QString& path) {
    const QFileInfo info(path);
    switch (error) {
    case QSerialPort::DeviceNotFoundError: return COM_FAILURE_NO_DEVICE;
    case QSerialPort::PermissionError:
        if (!info.exists())
            return COM_FAILURE_NO_DEVICE;
        if (accessDenied(path))
            return COM_FAILURE_PERMISSION;
        return COM_FAILURE_BUSY;
    case QSerialPort::OpenError: return COM_FAILURE_BUSY;
    case QSerialPort::UnsupportedOperationError: return COM_FAILURE_NOT_SERIAL;
    default:
        if (!info.exists())
            return COM_FAILURE_NO_DEVICE;
        if (info.isDir() || info.isFile())
            return COM_FAILURE_NOT_SERIAL;
        return COM_FAILURE_OTHER;
    }
}

// The process named in a busy port's failure: from its lock file, or else
// whichever process the system says has the device open.
void nameHolder(OpenFailure* failure, const Lock& lock, const QString& path) {
    if (!lock.file.isEmpty())
        failure->lockFile = QFile::encodeName(lock.file).toStdString();
    if (!lock.file.isEmpty() && lock.pid > 0) {
        failure->holderPid = static_cast<long>(lock.pid);
        failure->holderName = lock.owner.toUtf8().toStdString();
        return;
    }
    const Holder holder = deviceHolder(path);
    failure->holderPid = static_cast<long>(holder.pid);
    failure->holderName = holder.name.toUtf8().toStdString();
}

bool applySettings(QSerialPort& port, const Settings& s) {
    const QSerialPort::Parity parity = s.parity == PARITY_ODD    ? QSerialPort::OddParity
                                       : s.parity == PARITY_EVEN ? QSerialPort::EvenParity
                                                                 : QSerialPort::NoParity;
    return settingsSupported(s) && port.setBaudRate(static_cast<qint32>(s.baudRate)) &&
           port.setDataBits(static_cast<QSerialPort::DataBits>(s.dataBits)) &&
           port.setParity(parity) &&
           port.setStopBits(s.stopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop) &&
           port.setFlowControl(QSerialPort::NoFlowControl);
}

} // namespace

std::unique_ptr<Device> openDevice(const QString& path, const Settings& settings,
                                   OpenFailure* failure) {
    *failure = OpenFailure{};
    if (!pathUsable(path, failure))
        return nullptr;
    QString why;
    auto port = std::make_unique<QSerialPort>();
    port->setPortName(path);
    bool opened = port->open(QIODevice::ReadWrite);
    Lock lock;
    if (!opened && port->error() == QSerialPort::PermissionError) {
        // A lock file whose program has ended keeps the port from everyone.
        lock = deviceLock(path);
        if (lock.stale && !removeLock(lock, &why)) {
            failure->kind = COM_FAILURE_STALE_LOCK;
            failure->text = why.toUtf8();
            failure->lockFile = QFile::encodeName(lock.file).toStdString();
            return nullptr;
        }
        if (lock.stale) {
            opened = port->open(QIODevice::ReadWrite);
            if (!opened)
                lock = deviceLock(path);
        } else if (!lock.file.isEmpty() && deviceHolder(path).pid == 0) {
            // A lock whose owner no longer has the device open: a program that
            // closed the port a moment ago removes its lock right after, and
            // the system may already have given the device's name to a new
            // device (a pseudo-terminal). Worth another try, not a verdict.
            failure->lettingGo = true;
        }
    }
    if (!opened) {
        failure->kind = classifyOpenFailure(port->error(), path);
        failure->text = rte::systemReason(port->errorString()).toUtf8();
        if (failure->kind == COM_FAILURE_BUSY)
            nameHolder(failure, lock, path);
        else
            failure->lettingGo = false;
        return nullptr;
    }
    if (!applySettings(*port, settings)) {
        failure->kind = COM_FAILURE_SETTINGS;
        failure->text = (port->error() == QSerialPort::NoError
                             ? QStringLiteral("unsupported line settings")
                             : rte::systemReason(port->errorString()))
                            .toUtf8();
        port->close();
        return nullptr;
    }
    port->clearError();
    return std::make_unique<SerialPortDevice>(port.release());
}

} // namespace rte::line
