#include "rs232.h"

#include "dispatch.h"

#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QSerialPort>
#include <QSerialPortInfo>
#include <QTimer>
#include <map>
#ifndef _WIN32
#include <poll.h>
#include <unistd.h>
#endif

namespace {

struct Device {
    int number = 0;
    QString path;
    QString description;
    bool named = false; // given by a caller, so listed even when discovery misses it
};

struct OpenPort {
    QPointer<QSerialPort> serial;
    QString path; // the device it was opened on
    ComCallbackPtr callback = nullptr;
    void* callbackData = nullptr;
    ComLostCallbackPtr lost = nullptr;
    bool failing = false;
    bool receivePending = false; // a receive call is waiting to run
};

struct Failure {
    int kind = COM_FAILURE_NONE;
    QByteArray text;
};

std::map<int, Device> devices;
std::map<int, OpenPort> ports;
std::map<int, Failure> failures;
int nextNumber = 1;
ComTrafficTap trafficTap;

void tapTraffic(int port, ComDirection direction, const char* bytes, qint64 count) {
    if (trafficTap && count > 0)
        trafficTap(port, direction, bytes, static_cast<int>(count));
}
int simulatedBoard = 0;

#ifdef _WIN32
int windowsComNumber(const QString& path) {
    static const QRegularExpression re(QStringLiteral("^(?:\\\\\\\\\\.\\\\)?COM(\\d+)$"),
                                       QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(path);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}
#endif

int numberFor(const QString& path, const QString& description, bool named) {
    for (auto& [n, d] : devices) {
        if (d.path == path) {
            if (!description.isEmpty())
                d.description = description;
            d.named = d.named || named;
            return n;
        }
    }
    int n = 0;
#ifdef _WIN32
    n = windowsComNumber(path);
    if (n == 0)
        n = std::max(nextNumber, 1000);
#endif
    if (n == 0)
        n = nextNumber;
    nextNumber = std::max(nextNumber, n + 1);
    devices[n] = Device{n, path, description, named};
    return n;
}

QString devicePath(int port) {
    auto it = devices.find(port);
    if (it != devices.end())
        return it->second.path;
#ifdef _WIN32
    if (port > 0)
        return QStringLiteral("COM%1").arg(port);
#endif
    return {};
}

OpenPort* openPort(int port) {
    auto it = ports.find(port);
    if (it == ports.end() || !it->second.serial || it->second.failing)
        return nullptr;
    return &it->second;
}

void setFailure(int port, int kind, const QString& text) { failures[port] = {kind, text.toUtf8()}; }

std::map<int, ComPortObserver> observers;
int nextObserver = 1;

void tellObservers(int port, ComPortEvent event, const ComLineSettings& settings = {}) {
    // A copy: an observer may add or remove observers meanwhile.
    const std::map<int, ComPortObserver> now = observers;
    for (const auto& [handle, observer] : now)
        if (observer)
            observer(port, event, settings);
}

void closePort(int port) {
    auto it = ports.find(port);
    if (it == ports.end())
        return;
    if (QSerialPort* sp = it->second.serial) {
        QObject::disconnect(sp, nullptr, nullptr, nullptr);
        sp->close();
        sp->deleteLater();
    }
    ports.erase(it);
    tellObservers(port, COM_PORT_CLOSED);
}

// A port that fails for good is closed at once, so that a dead device does
// not keep reporting errors, and its owner hears of it exactly once.
void portFailed(int port, QSerialPort* sp, QSerialPort::SerialPortError error) {
    auto it = ports.find(port);
    if (it == ports.end() || it->second.serial != sp || it->second.failing)
        return;
    it->second.failing = true;
    QString reason = sp->errorString();
#ifndef _WIN32
    // A read that finds the line hung up ends without an error of its own,
    // and the text is then whatever the last failed call left behind.
    if (error == QSerialPort::ReadError || error == QSerialPort::ResourceError) {
        pollfd p{static_cast<int>(sp->handle()), POLLIN, 0};
        if (!QFileInfo::exists(it->second.path))
            reason = QStringLiteral("设备已不存在");
        else if (poll(&p, 1, 0) >= 0 && (p.revents & POLLHUP))
            reason = QStringLiteral("设备已挂断");
    }
#else
    Q_UNUSED(error);
#endif
    setFailure(port, COM_FAILURE_NO_DEVICE, reason);
    QObject::disconnect(sp, nullptr, nullptr, nullptr);
    QTimer::singleShot(0, [port, sp, reason] {
        auto now = ports.find(port);
        if (now == ports.end() || now->second.serial != sp)
            return;
        const ComLostCallbackPtr lost = now->second.lost;
        closePort(port);
        if (lost) {
            const QByteArray text = reason.toUtf8();
            rte::dispatch([lost, port, text] { lost(port, text.constData()); });
        }
    });
}

int classifyOpenFailure(QSerialPort::SerialPortError error, const QString& path) {
    const QFileInfo info(path);
    switch (error) {
    case QSerialPort::DeviceNotFoundError: return COM_FAILURE_NO_DEVICE;
    case QSerialPort::PermissionError:
        if (!info.exists())
            return COM_FAILURE_NO_DEVICE;
#ifndef _WIN32
        if (!info.isReadable() || !info.isWritable())
            return COM_FAILURE_PERMISSION;
#endif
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

} // namespace

int ComPortNumberForDevice(const char* device, const char* description) {
    if (!device || !*device)
        return RTE_ERR_BAD_ARGUMENT;
    return numberFor(QString::fromLocal8Bit(device),
                     QString::fromUtf8(description ? description : ""), true);
}

int FindComPort(const char* device) {
    if (!device || !*device)
        return RTE_ERR_BAD_ARGUMENT;
    const QString path = QString::fromLocal8Bit(device);
#ifdef _WIN32
    // Windows ports are names, not files: ask for that one port.
    if (QSerialPortInfo(path).isNull())
        return 0;
#else
    if (!QFileInfo::exists(path))
        return 0;
#endif
    return numberFor(path, QString(), true);
}

std::string ComPortDevice(int port) { return devicePath(port).toLocal8Bit().toStdString(); }

int RegisterSimulatedBoard(const char* device, const char* description) {
    if (!device || !*device)
        return RTE_ERR_BAD_ARGUMENT;
    const QString path = QString::fromLocal8Bit(device);
    const QString text = QString::fromUtf8(description ? description : "");
    if (simulatedBoard == 0) {
        simulatedBoard = numberFor(path, text, true);
        return simulatedBoard;
    }
    // A path is reused by the system once its device is gone: it now names
    // the board, not whatever had it before.
    for (auto it = devices.begin(); it != devices.end();) {
        if (it->first != simulatedBoard && it->second.path == path && !ports.count(it->first))
            it = devices.erase(it);
        else
            ++it;
    }
    devices[simulatedBoard] = Device{simulatedBoard, path, text, true};
    return simulatedBoard;
}

int SimulatedBoardPort() { return simulatedBoard; }

int AddComPortObserver(ComPortObserver observer) {
    const int handle = nextObserver++;
    observers[handle] = std::move(observer);
    return handle;
}

void RemoveComPortObserver(int handle) { observers.erase(handle); }

std::vector<ComPortInfo> FindComPorts() {
    std::vector<ComPortInfo> found;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        QString description = info.description();
        if (!info.manufacturer().isEmpty() && !description.contains(info.manufacturer()))
            description = description.isEmpty()
                              ? info.manufacturer()
                              : description + QStringLiteral(" (") + info.manufacturer() + u')';
        found.push_back({0, info.systemLocation().toLocal8Bit().toStdString(),
                         description.toUtf8().toStdString()});
    }
    return found;
}

std::vector<ComPortInfo> ListComPorts(const std::vector<ComPortInfo>& found) {
    std::map<int, bool> present;
    for (const ComPortInfo& info : found)
        present[numberFor(QString::fromLocal8Bit(info.device.c_str()),
                          QString::fromUtf8(info.description.c_str()), false)] = true;
    std::vector<ComPortInfo> out;
    for (const auto& [n, d] : devices)
        if (present.count(n) || d.named)
            out.push_back(
                {n, d.path.toLocal8Bit().toStdString(), d.description.toUtf8().toStdString()});
    return out;
}

std::vector<ComPortInfo> ListComPorts() { return ListComPorts(FindComPorts()); }

std::vector<ComPortInfo> NamedComPorts() {
    std::vector<ComPortInfo> out;
    for (const auto& [n, d] : devices)
        if (d.named)
            out.push_back(
                {n, d.path.toLocal8Bit().toStdString(), d.description.toUtf8().toStdString()});
    return out;
}

int OpenComConfig(int port, const char* deviceName, long baudRate, int parity, int dataBits,
                  int stopBits, int, int) {
    if (deviceName && *deviceName) {
        const QString path = QString::fromLocal8Bit(deviceName);
        if (devicePath(port) != path) {
            devices.erase(port);
            devices[port] = Device{port, path, QString(), true};
            nextNumber = std::max(nextNumber, port + 1);
        }
    }
    const QString path = devicePath(port);
    if (path.isEmpty()) {
        setFailure(port, COM_FAILURE_NO_DEVICE,
                   QStringLiteral("no device has the number %1").arg(port));
        return RTE_ERR_BAD_PORT;
    }
    closePort(port);

    auto* sp = new QSerialPort;
    sp->setPortName(path);
    if (!sp->open(QIODevice::ReadWrite)) {
        setFailure(port, classifyOpenFailure(sp->error(), path), sp->errorString());
        delete sp;
        return RTE_ERR_PORT_OPEN_FAILED;
    }
    const QSerialPort::Parity p = parity == PARITY_ODD    ? QSerialPort::OddParity
                                  : parity == PARITY_EVEN ? QSerialPort::EvenParity
                                                          : QSerialPort::NoParity;
    const bool set = baudRate > 0 && baudRate <= 0x7fffffff &&
                     sp->setBaudRate(static_cast<qint32>(baudRate)) && dataBits >= 5 &&
                     dataBits <= 8 &&
                     sp->setDataBits(static_cast<QSerialPort::DataBits>(dataBits)) &&
                     sp->setParity(p) && (stopBits == 1 || stopBits == 2) &&
                     sp->setStopBits(stopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop) &&
                     sp->setFlowControl(QSerialPort::NoFlowControl);
    if (!set) {
        setFailure(port, COM_FAILURE_SETTINGS,
                   sp->error() == QSerialPort::NoError ? QStringLiteral("unsupported line settings")
                                                       : sp->errorString());
        sp->close();
        delete sp;
        return RTE_ERR_PORT_OPEN_FAILED;
    }
    sp->clearError();
    failures.erase(port);
    ports[port].serial = sp;
    ports[port].path = path;

    QObject::connect(sp, &QSerialPort::readyRead, sp, [port, sp] {
        OpenPort* op = openPort(port);
        if (!op || !op->callback || op->receivePending)
            return;
        op->receivePending = true;
        rte::dispatch([port, sp] {
            // Looked up again: the handler may have been removed, or the
            // port closed, while the call was held back.
            OpenPort* now = openPort(port);
            if (!now || now->serial != sp)
                return;
            now->receivePending = false;
            if (now->callback)
                now->callback(port, LWRS_RXCHAR, now->callbackData);
        });
    });
    QObject::connect(sp, &QSerialPort::errorOccurred, sp,
                     [port, sp](QSerialPort::SerialPortError e) {
                         if (e == QSerialPort::ResourceError || e == QSerialPort::ReadError ||
                             e == QSerialPort::WriteError)
                             portFailed(port, sp, e);
                     });
    tellObservers(port, COM_PORT_OPENED);
    const int parityNow = p == QSerialPort::OddParity    ? PARITY_ODD
                          : p == QSerialPort::EvenParity ? PARITY_EVEN
                                                         : PARITY_NONE;
    tellObservers(port, COM_LINE_SETTINGS, {sp->baudRate(), parityNow, dataBits, stopBits});
    return RTE_OK;
}

int InstallComCallback(int port, int eventMask, int, int, ComCallbackPtr callback,
                       void* callbackData) {
    OpenPort* op = openPort(port);
    if (!op)
        return RTE_ERR_BAD_PORT;
    if (eventMask == 0) {
        op->callback = nullptr;
        op->callbackData = nullptr;
        return RTE_OK;
    }
    if (eventMask != LWRS_RXCHAR || !callback)
        return RTE_ERR_BAD_ARGUMENT;
    op->callback = callback;
    op->callbackData = callbackData;
    return RTE_OK;
}

int InstallComLostCallback(int port, ComLostCallbackPtr callback) {
    OpenPort* op = openPort(port);
    if (!op)
        return RTE_ERR_BAD_PORT;
    op->lost = callback;
    return RTE_OK;
}

int ComWrtByte(int port, int byte) {
    OpenPort* op = openPort(port);
    if (!op)
        return RTE_ERR_BAD_PORT;
    const char c = static_cast<char>(byte & 0xFF);
    QSerialPort* sp = op->serial;
#ifndef _WIN32
    // With nothing of ours still waiting to go, the byte goes straight to
    // the system with one write of its own, as a bare program's does; the
    // port's own buffer would add a turn of its write notifier to every
    // byte. A device that is full or failing takes the port's way below,
    // which queues the byte or reports the failure.
    if (sp->bytesToWrite() == 0 && ::write(static_cast<int>(sp->handle()), &c, 1) == 1) {
        tapTraffic(port, COM_SENT, &c, 1);
        return 1;
    }
#endif
    if (sp->write(&c, 1) != 1)
        return RTE_ERR_PORT_IO;
    tapTraffic(port, COM_SENT, &c, 1);
    // Hand the byte to the system now rather than at the next turn of the
    // event loop: it is then in the port's output queue when we return.
    sp->flush();
    return 1;
}

int GetInQLen(int port) {
    OpenPort* op = openPort(port);
    if (!op)
        return RTE_ERR_BAD_PORT;
    return static_cast<int>(std::min<qint64>(op->serial->bytesAvailable(), 0x7fffffff));
}

int ComRd(int port, char* buffer, int count) {
    OpenPort* op = openPort(port);
    if (!op)
        return RTE_ERR_BAD_PORT;
    if (!buffer || count < 0)
        return RTE_ERR_BAD_ARGUMENT;
    const qint64 n = op->serial->read(buffer, count);
    tapTraffic(port, COM_RECEIVED, buffer, n);
    return n < 0 ? RTE_ERR_PORT_IO : static_cast<int>(n);
}

int FlushInQ(int port) {
    OpenPort* op = openPort(port);
    if (!op)
        return RTE_ERR_BAD_PORT;
    if (trafficTap) {
        // What is discarded was still received: the view shows it too.
        const QByteArray dropped = op->serial->readAll();
        tapTraffic(port, COM_RECEIVED, dropped.constData(), dropped.size());
    }
    op->serial->clear(QSerialPort::Input);
    return RTE_OK;
}

int CloseCom(int port) {
    auto it = ports.find(port);
    if (it == ports.end())
        return RTE_ERR_BAD_PORT;
    closePort(port);
    return RTE_OK;
}

int GetComFailure(int port) {
    auto it = failures.find(port);
    return it == failures.end() ? COM_FAILURE_NONE : it->second.kind;
}

const char* GetComErrorText(int port) {
    auto it = failures.find(port);
    return it == failures.end() ? "" : it->second.text.constData();
}

void SetComTrafficTap(ComTrafficTap tap) { trafficTap = std::move(tap); }

long GetComBaudRate(int port) {
    OpenPort* op = openPort(port);
    return op ? op->serial->baudRate() : 0;
}

std::vector<int> OpenComPorts() {
    std::vector<int> open;
    for (const auto& [number, p] : ports)
        if (openPort(number))
            open.push_back(number);
    return open;
}
