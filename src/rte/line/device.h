#pragma once

// Internal to the serial layer: the device under one open line, and how one
// is opened. This is where a platform's own I/O sits: serialport.cpp and
// opening.cpp provide both over QSerialPort (with the system calls of
// system_posix.cpp or system_win.cpp); a platform that needs another way to
// talk to its ports provides openDevice and a Device of its own, chosen by
// CMake. Everything here runs on the user-interface thread and returns at
// once: nothing waits for the device.

#include "rte/rs232.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <string>

namespace rte::line {

// The line settings a port is opened with (rs232.h's values).
struct Settings {
    long baudRate = 9600;
    int parity = PARITY_NONE;
    int dataBits = 8;
    int stopBits = 1;
};

// Why an open device stopped for good: a ComLoss, and the system's words.
struct Loss {
    int why = COM_LOST_FAILED;
    QString text;
};

// Why a device would not open: a ComFailure, the system's words, and for a
// port another program holds, who holds it and its lock file, where known.
struct OpenFailure {
    int kind = COM_FAILURE_NONE;
    QByteArray text; // UTF-8
    long holderPid = 0;
    std::string holderName; // UTF-8
    std::string lockFile;   // in the system's encoding
    // Another program has let go of the device and has yet to remove its
    // lock: an attempt a moment later will likely succeed.
    bool lettingGo = false;
};

class Device {
public:
    virtual ~Device() = default;

    // Hands as many of size bytes to the device as it takes now. Returns how
    // many it took (0 while its buffer is full), or -1 when the device has
    // failed for good, *loss then saying why.
    virtual qint64 write(const char* data, qint64 size, Loss* loss) = 0;
    // Bytes the device itself still holds to send, where it reports them; 0
    // where it does not (a pseudo-terminal).
    virtual qint64 heldForOutput() = 0;
    // Calls ready each time the device can take bytes again, until called
    // with null.
    virtual void watchWritable(std::function<void()> ready) = 0;

    virtual qint64 bytesAvailable() = 0;
    virtual qint64 read(char* buffer, qint64 count) = 0; // how many, or -1
    // Takes everything received, what the system still holds for the
    // device included.
    virtual QByteArray takeInput() = 0;
    virtual void discardInput() = 0;

    // The baud rate the device runs at.
    virtual long baudRate() const = 0;

    // Called each time bytes have arrived, and once when the device fails
    // for good. The device calls neither after it fails or is closed.
    std::function<void()> received;
    std::function<void(const Loss&)> failed;

    // Lets the device go; nothing is called afterwards.
    virtual void close() = 0;
};

// Whether path can name a device at all, before anything is opened;
// false with *failure saying why.
bool pathUsable(const QString& path, OpenFailure* failure);
// Whether a serial line can be set to these settings at all: a baud rate
// that fits the system's, 5 to 8 data bits, 1 or 2 stop bits.
bool settingsSupported(const Settings& settings);

// Opens the device at path for reading and writing with the settings (no
// flow control). A lock file left by a program that has ended is removed on
// the way. Returns null, with *failure saying why, when it cannot.
std::unique_ptr<Device> openDevice(const QString& path, const Settings& settings,
                                   OpenFailure* failure);

} // namespace rte::line
