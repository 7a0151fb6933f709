// The device under an open line on Windows: the Win32 serial line
// (serialline_win.h), which receives where QSerialPort's Windows backend
// does not (see there), opened by the port's name as Windows users write it.

#include "device.h"
#include "rte/serialline_win.h"
#include "system.h"

#include <QPointer>
#include <algorithm>

namespace rte::line {
namespace {

using win32::SerialLine;

// What is handed to the system at a time: about what a USB adapter holds.
constexpr qint64 kDeviceShare = 4096;

// The loss as the serial layer tells it, in the same words on every system
// where the device went or its far side did; the system's own otherwise.
Loss lossOf(int why, const QString& text) {
    switch (why) {
    case SerialLine::LOST_GONE: return {COM_LOST_GONE, QStringLiteral("the device is gone")};
    case SerialLine::LOST_HUNG_UP:
        return {COM_LOST_HUNG_UP, QStringLiteral("the far side hung up")};
    default: return {COM_LOST_FAILED, text};
    }
}

class Win32Device : public Device {
public:
    explicit Win32Device(SerialLine* line) : line_(line) {
        QObject::connect(line, &SerialLine::readyRead, line, [this] {
            // A copy: whoever hears it may close this device meanwhile.
            if (const std::function<void()> tell = received)
                tell();
        });
        QObject::connect(line, &SerialLine::bytesWritten, line, [this](qint64) {
            if (const std::function<void()> tell = ready_)
                tell();
        });
        QObject::connect(line, &SerialLine::lost, line, [this](int why, const QString& text) {
            const std::function<void(const Loss&)> tell = std::move(failed);
            failed = nullptr;
            if (tell)
                tell(lossOf(why, text));
        });
    }
    ~Win32Device() override { close(); }

    qint64 write(const char* data, qint64 size, Loss* loss) override {
        if (!line_ || !line_->isOpen()) {
            *loss = Loss{COM_LOST_FAILED, line_ ? line_->errorString() : QString()};
            return -1;
        }
        line_->reapWrite();
        const qint64 n = std::min(size, kDeviceShare - line_->bytesToWrite());
        if (n <= 0)
            return 0;
        line_->write(data, n);
        return n;
    }
    qint64 heldForOutput() override {
        if (!line_)
            return 0;
        line_->reapWrite();
        return line_->bytesToWrite();
    }
    void watchWritable(std::function<void()> ready) override { ready_ = std::move(ready); }

    qint64 bytesAvailable() override { return line_ ? line_->bytesAvailable() : 0; }
    qint64 read(char* buffer, qint64 count) override {
        return line_ ? line_->read(buffer, count) : -1;
    }
    QByteArray takeInput() override { return line_ ? line_->readAll() : QByteArray(); }
    void discardInput() override {
        if (line_)
            line_->clearInput();
    }
    long baudRate() const override { return line_ ? line_->settings().baudRate : 0; }

    void close() override {
        received = nullptr;
        failed = nullptr;
        ready_ = nullptr;
        if (SerialLine* line = line_) {
            line_ = nullptr;
            QObject::disconnect(line, nullptr, nullptr, nullptr);
            line->close();
            // Not at once: this may run inside one of the line's own signals.
            line->deleteLater();
        }
    }

private:
    QPointer<SerialLine> line_;
    std::function<void()> ready_;
};

int failureKind(SerialLine::OpenFailure failure) {
    switch (failure) {
    case SerialLine::OPEN_NO_DEVICE: return COM_FAILURE_NO_DEVICE;
    case SerialLine::OPEN_BUSY: return COM_FAILURE_BUSY;
    case SerialLine::OPEN_NOT_SERIAL: return COM_FAILURE_NOT_SERIAL;
    case SerialLine::OPEN_SETTINGS: return COM_FAILURE_SETTINGS;
    default: return COM_FAILURE_OTHER;
    }
}

} // namespace

std::unique_ptr<Device> openDevice(const QString& path, const Settings& settings,
                                   OpenFailure* failure) {
    *failure = OpenFailure{};
    if (!pathUsable(path, failure))
        return nullptr;
    if (!settingsSupported(settings)) {
        failure->kind = COM_FAILURE_SETTINGS;
        failure->text = QByteArrayLiteral("unsupported line settings");
        return nullptr;
    }
    auto line = std::make_unique<SerialLine>();
    const SerialLine::OpenFailure why =
        line->open(path, {static_cast<qint32>(settings.baudRate), settings.parity,
                          settings.dataBits, settings.stopBits});
    if (why != SerialLine::OPEN_OK) {
        failure->kind = failureKind(why);
        failure->text = line->errorString().toUtf8();
        return nullptr;
    }
    return std::make_unique<Win32Device>(line.release());
}

} // namespace rte::line
