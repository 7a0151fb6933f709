/*
 * Keeps a table of receivers by path and consults it before the system's devices when a line is
 * opened. A path found there gets a device that passes written bytes to its receiver within the
 * write call; other paths go to openDevice.
 */
#include "inprocess.h"

#include <map>

namespace rte::line {
namespace {

std::map<QString, InProcessReceiver> devices;

// Takes every byte at once and reports none held: the line counts what it
// gave out at its baud rate, as for a pseudo-terminal. Sends nothing back.
class InProcessDevice : public Device {
public:
    InProcessDevice(InProcessReceiver receive, long baudRate)
        : receive_(std::move(receive)), baudRate_(baudRate) {}

    qint64 write(const char* data, qint64 size, Loss*) override {
        if (!closed_ && receive_ && size > 0)
            receive_(data, static_cast<int>(size));
        // The full size even once closed: 0 would leave Line::feed waiting for a ready call that
        // watchWritable here never makes.
        return size;
    }
    qint64 heldForOutput() override { return 0; }
    void watchWritable(std::function<void()>) override {}
    qint64 bytesAvailable() override { return 0; }
    qint64 read(char*, qint64) override { return 0; }
    QByteArray takeInput() override { return {}; }
    void discardInput() override {}
    long baudRate() const override { return baudRate_; }
    void close() override { closed_ = true; }

private:
    InProcessReceiver receive_;
    long baudRate_;
    bool closed_ = false;
};

} // namespace

void addInProcessDevice(const QString& path, InProcessReceiver receive) {
    // Adding a path again replaces the receiver for later opens; a device already open keeps its
    // own copy.
    devices[path] = std::move(receive);
}

bool isInProcessDevice(const QString& path) { return devices.count(path) > 0; }

std::unique_ptr<Device> openAnyDevice(const QString& path, const Settings& settings,
                                      OpenFailure* failure) {
    const auto it = devices.find(path);
    if (it == devices.end())
        return openDevice(path, settings, failure);
    return std::make_unique<InProcessDevice>(it->second, settings.baudRate);
}

} // namespace rte::line
