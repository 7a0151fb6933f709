/*
 * Wraps an open QSerialPort as a Device, passing its signals on through the received and failed
 * callbacks. Output goes straight to the system through writeSome, while input comes from the
 * port's buffer and, in takeInput, from the system as well. Errors from the port's signal and from
 * write both end in fail, which reports one loss at most; close drops the callbacks and gives up
 * the port.
 */
#include "serialport.h"

#include "system.h"

#include "rte/reasons.h"

#include <QFileInfo>
#include <QSerialPort>

namespace rte::line {

SerialPortDevice::SerialPortDevice(QSerialPort* port) : port_(port), path_(port->portName()) {
    QObject::connect(port, &QSerialPort::readyRead, port, [this] {
        // A copy: whoever hears it may close this device meanwhile.
        if (const std::function<void()> tell = received)
            tell();
    });
    QObject::connect(port, &QSerialPort::errorOccurred, port,
                     [this](QSerialPort::SerialPortError e) {
                         // Other errors do not end the connection.
                         if (e == QSerialPort::ResourceError || e == QSerialPort::ReadError ||
                             e == QSerialPort::WriteError)
                             fail(classify(e, {}));
                     });
}

SerialPortDevice::~SerialPortDevice() { close(); }

Loss SerialPortDevice::classify(int error, const QString& systemText) const {
    Loss loss{COM_LOST_FAILED,
              systemText.isEmpty() ? rte::systemReason(port_->errorString()) : systemText};
    // Tested from the most specific cause down: a vanished path first, then a hang-up, and only
    // then permissions.
    if (error == QSerialPort::ReadError || error == QSerialPort::ResourceError) {
        if (!QFileInfo::exists(path_))
            return {COM_LOST_GONE, QStringLiteral("the device is gone")};
        if (hungUp(*port_))
            return {COM_LOST_HUNG_UP, QStringLiteral("the far side hung up")};
    }
    if (error == QSerialPort::PermissionError || accessDenied(path_))
        loss.why = COM_LOST_PERMISSION;
    return loss;
}

void SerialPortDevice::fail(Loss loss) {
    // Later errors stop here, as do those arriving once close has cleared port_.
    if (failed_ || !port_)
        return;
    failed_ = true;
    // Silences received too, so no input is announced after the loss.
    QObject::disconnect(port_, nullptr, nullptr, nullptr);
    // Taken out first: whoever hears it may close this device meanwhile.
    const std::function<void(const Loss&)> tell = std::move(failed);
    failed = nullptr;
    if (tell)
        tell(loss);
}

qint64 SerialPortDevice::write(const char* data, qint64 size, Loss* loss) {
    QString error;
    const qint64 n = writeSome(*port_, data, size, &error);
    if (n < 0) {
        *loss = classify(QSerialPort::ResourceError, error);
        // The caller gets the loss in *loss and the failed callback hears it too, before write
        // returns.
        fail(*loss);
    }
    return n;
}

qint64 SerialPortDevice::heldForOutput() { return deviceOutQueue(*port_); }

void SerialPortDevice::watchWritable(std::function<void()> ready) {
    if (!ready) {
        // The QPointer becomes null on deletion, so a later call can set up a new watch; while one
        // exists, a new callback is ignored.
        delete writable_.data();
        return;
    }
    if (!writable_)
        writable_ = line::watchWritable(*port_, std::move(ready));
}

qint64 SerialPortDevice::bytesAvailable() { return port_->bytesAvailable(); }

qint64 SerialPortDevice::read(char* buffer, qint64 count) { return port_->read(buffer, count); }

QByteArray SerialPortDevice::takeInput() {
    QByteArray all = port_->readAll();
    // Appended second because the bytes already in the port's buffer arrived before those still in
    // the device.
    readWaiting(*port_, &all);
    return all;
}

void SerialPortDevice::discardInput() { port_->clear(QSerialPort::Input); }

long SerialPortDevice::baudRate() const { return port_->baudRate(); }

void SerialPortDevice::close() {
    received = nullptr;
    failed = nullptr;
    // Before the port: it watches the port.
    delete writable_.data();
    if (QSerialPort* port = port_) {
        // Cleared before the port closes, so a second close, such as the destructor's, finds
        // nothing to do.
        port_ = nullptr;
        QObject::disconnect(port, nullptr, nullptr, nullptr);
        port->close();
        // Not at once: this may run inside one of the port's own signals.
        port->deleteLater();
    }
}

} // namespace rte::line
