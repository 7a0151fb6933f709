#pragma once

// Internal to the serial layer: a device over QSerialPort, with what the
// system does directly beside it (system.h).

#include "device.h"

#include <QPointer>

class QObject;
class QSerialPort;

namespace rte::line {

class SerialPortDevice : public Device {
public:
    // Takes over the port, open already and set up.
    explicit SerialPortDevice(QSerialPort* port);
    ~SerialPortDevice() override;

    qint64 write(const char* data, qint64 size, Loss* loss) override;
    qint64 heldForOutput() override;
    void watchWritable(std::function<void()> ready) override;
    qint64 bytesAvailable() override;
    qint64 read(char* buffer, qint64 count) override;
    QByteArray takeInput() override;
    void discardInput() override;
    long baudRate() const override;
    void close() override;

private:
    void fail(Loss loss);
    // A failure the port reported, by kind: why it happened, as far as the
    // system tells (a read that finds the line hung up ends without an
    // error of its own).
    Loss classify(int error, const QString& systemText) const;

    QPointer<QSerialPort> port_;
    QString path_;
    QPointer<QObject> writable_;
    bool failed_ = false;
};

} // namespace rte::line
