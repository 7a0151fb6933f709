#include "rs232.h"

#include "dispatch.h"
#include "rs232_system.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSerialPort>
#include <QSerialPortInfo>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace serial = rte::serial;

namespace {

struct Device {
    int number = 0;
    QString path;
    Text description;      // shown in the language chosen when it is the program's own
    bool named = false;    // given by a caller, so listed even when discovery misses it
    bool provided = false; // the program's own (ProvideComPort)
};

struct OutQWaiter {
    int level;
    ComOutQCallbackPtr callback;
};

struct OpenPort {
    QPointer<QSerialPort> serial;
    QString path; // the device it was opened on
    ComCallbackPtr callback = nullptr;
    void* callbackData = nullptr;
    ComLostCallbackPtr lost = nullptr;
    bool failing = false;
    bool flushDue = false; // bytes written during a callback go when it returns
    bool receivePending = false; // a receive call is waiting to run

    // Output: what the device has not taken yet, in order, and at most
    // outCapacity bytes of it; watched for room while there is any.
    QByteArray out;
    int outCapacity = 512;
    QPointer<QObject> writable;
    // What the device was given and a line at the port's baud rate would
    // still be sending, as of lineStampNs.
    double lineBytes = 0;
    qint64 lineStampNs = 0;
    // Callbacks waiting for the output to fall to their level, and the
    // timer that looks again when it should have.
    std::vector<OutQWaiter> waiters;
    QPointer<QTimer> waitTimer;
    int lastLength = -1;
    int lastWaitMs = 0;
};

struct Failure {
    Failure(int k = COM_FAILURE_NONE, QByteArray t = {}) : kind(k), text(std::move(t)) {}
    int kind;
    QByteArray text;
    long holderPid = 0;
    std::string holderName;
    std::string lockFile;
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

int numberFor(const QString& path, const Text& description, bool named) {
    for (auto& [n, d] : devices) {
        if (d.path == path) {
            if (!description.empty())
                d.description = description;
            d.named = d.named || named;
            return n;
        }
    }
    int n = serial::systemPortNumber(path);
    if (n == 0)
        n = std::max(nextNumber, serial::firstFreeNumber());
    nextNumber = std::max(nextNumber, n + 1);
    devices[n] = Device{n, path, description, named};
    return n;
}

QString devicePath(int port) {
    auto it = devices.find(port);
    if (it != devices.end())
        return it->second.path;
    return serial::systemDevicePath(port);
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
    // What a callback wrote just before closing the port goes first, as it
    // would have had it been written at once.
    OpenPort& op = it->second;
    if (op.flushDue && op.serial && !op.failing && !op.out.isEmpty()) {
        QString error;
        serial::writeSome(*op.serial, op.out.constData(), op.out.size(), &error);
    }
    // Before the device: they watch it.
    delete it->second.writable.data();
    delete it->second.waitTimer.data();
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
void portFailed(int port, QSerialPort* sp, QSerialPort::SerialPortError error,
                const QString& systemText = {}) {
    auto it = ports.find(port);
    if (it == ports.end() || it->second.serial != sp || it->second.failing)
        return;
    it->second.failing = true;
    QString reason = systemText.isEmpty() ? sp->errorString() : systemText;
    // A read that finds the line hung up ends without an error of its own,
    // and the text is then whatever the last failed call left behind.
    int why = COM_LOST_FAILED;
    if (error == QSerialPort::ReadError || error == QSerialPort::ResourceError) {
        if (!QFileInfo::exists(it->second.path)) {
            why = COM_LOST_GONE;
            reason = QStringLiteral("the device is gone");
        } else if (serial::hungUp(*sp)) {
            why = COM_LOST_HUNG_UP;
            reason = QStringLiteral("the far side hung up");
        }
    }
    setFailure(port, COM_FAILURE_NO_DEVICE, reason);
    QObject::disconnect(sp, nullptr, nullptr, nullptr);
    QTimer::singleShot(0, [port, sp, why, reason] {
        auto now = ports.find(port);
        if (now == ports.end() || now->second.serial != sp)
            return;
        const ComLostCallbackPtr lost = now->second.lost;
        closePort(port);
        if (lost) {
            const QByteArray text = reason.toUtf8();
            rte::dispatch([lost, port, why, text] { lost(port, why, text.constData()); });
        }
    });
}

qint64 steadyNs() {
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.nsecsElapsed();
}

// The bytes a second the line carries at its settings: a start bit, the
// data bits, the parity bit if any and the stop bits for each byte.
double lineBytesPerSecond(const QSerialPort& sp) {
    const double bits = 1.0 + sp.dataBits() + (sp.parity() == QSerialPort::NoParity ? 0 : 1) +
                        (sp.stopBits() == QSerialPort::TwoStop          ? 2.0
                         : sp.stopBits() == QSerialPort::OneAndHalfStop ? 1.5
                                                                        : 1.0);
    return std::max(1.0, sp.baudRate() / bits);
}

double lineLeft(const OpenPort& op, qint64 now) {
    const double sent =
        static_cast<double>(now - op.lineStampNs) / 1e9 * lineBytesPerSecond(*op.serial);
    return std::max(0.0, op.lineBytes - sent);
}

void handedToDevice(OpenPort& op, qint64 count) {
    const qint64 now = steadyNs();
    op.lineBytes = lineLeft(op, now) + static_cast<double>(count);
    op.lineStampNs = now;
}

int outQLength(OpenPort& op) {
    const qint64 line = std::max(serial::deviceOutQueue(*op.serial),
                                 static_cast<qint64>(std::ceil(lineLeft(op, steadyNs()))));
    return static_cast<int>(std::min<qint64>(op.out.size() + line, 0x7fffffff));
}

void checkWaiters(int port);

// Looks again at the output when the lowest waiting level should have been
// reached, counted at the line's rate. A device that makes no progress is
// looked at less and less often, so that waiting never becomes polling.
void scheduleWaiters(OpenPort& op, int length) {
    if (!op.waitTimer) {
        op.waitTimer = new QTimer(op.serial);
        op.waitTimer->setSingleShot(true);
        op.waitTimer->setTimerType(Qt::PreciseTimer);
        const QPointer<QSerialPort> sp = op.serial;
        QObject::connect(op.waitTimer, &QTimer::timeout, op.serial, [sp] {
            for (const auto& [number, open] : ports)
                if (open.serial == sp) {
                    checkWaiters(number);
                    return;
                }
        });
    }
    int lowest = length;
    for (const OutQWaiter& w : op.waiters)
        lowest = std::min(lowest, w.level);
    const double bytes = std::max(1, length - lowest);
    int ms = static_cast<int>(std::ceil(bytes * 1000.0 / lineBytesPerSecond(*op.serial)));
    if (length == op.lastLength)
        ms = std::max(ms, std::min(1000, 2 * std::max(op.lastWaitMs, 1)));
    op.lastLength = length;
    op.lastWaitMs = std::max(ms, 1);
    op.waitTimer->start(op.lastWaitMs);
}

// Calls the callbacks whose level the output has fallen to, each as a
// callback of its own, and keeps watching for the others.
void checkWaiters(int port) {
    auto it = ports.find(port);
    if (it == ports.end() || !it->second.serial || it->second.failing)
        return;
    OpenPort& op = it->second;
    if (op.waiters.empty())
        return;
    const int length = outQLength(op);
    std::vector<ComOutQCallbackPtr> due;
    for (auto w = op.waiters.begin(); w != op.waiters.end();) {
        if (w->level >= length) {
            due.push_back(w->callback);
            w = op.waiters.erase(w);
        } else {
            ++w;
        }
    }
    if (!op.waiters.empty())
        scheduleWaiters(op, length);
    else
        op.lastLength = -1;
    for (ComOutQCallbackPtr callback : due)
        rte::dispatch([callback, port] { callback(port); });
}

// The device can take more: what is queued goes on, in order.
void feedDevice(int port) {
    auto it = ports.find(port);
    if (it == ports.end() || !it->second.serial || it->second.failing)
        return;
    OpenPort& op = it->second;
    QSerialPort* sp = op.serial;
    while (!op.out.isEmpty()) {
        QString error;
        const qint64 n = serial::writeSome(*sp, op.out.constData(), op.out.size(), &error);
        if (n < 0) {
            portFailed(port, sp, QSerialPort::ResourceError, error);
            return;
        }
        if (n == 0)
            break;
        handedToDevice(op, n);
        op.out.remove(0, n);
    }
    if (op.out.isEmpty())
        delete op.writable.data();
    checkWaiters(port);
}

void watchForRoom(int port, OpenPort& op) {
    if (!op.writable)
        op.writable = serial::watchWritable(*op.serial, [port] { feedDevice(port); });
}

// The bytes a callback writes go to the device together once it returns,
// before the screen is brought up to date: one call to the system for a
// step or a pose, not one a byte. Outside a callback they go at once.
void flushSoon(int port, OpenPort& op) {
    if (op.flushDue)
        return;
    op.flushDue = true;
    rte::afterCallbacks(
        [port] {
            auto it = ports.find(port);
            if (it == ports.end() || !it->second.flushDue)
                return;
            it->second.flushDue = false;
            feedDevice(port);
            it = ports.find(port); // a failed write closes it
            if (it != ports.end() && !it->second.out.isEmpty())
                watchForRoom(port, it->second);
        },
        true);
}

// The process named in a busy port's failure: from its lock file, or else
// whichever process the system says has the device open.
void nameHolder(Failure& failure, const serial::Lock& lock, const QString& path) {
    if (!lock.file.isEmpty())
        failure.lockFile = QFile::encodeName(lock.file).toStdString();
    if (!lock.file.isEmpty() && lock.pid > 0) {
        failure.holderPid = static_cast<long>(lock.pid);
        failure.holderName = lock.owner.toUtf8().toStdString();
        return;
    }
    const serial::Holder holder = serial::deviceHolder(path);
    failure.holderPid = static_cast<long>(holder.pid);
    failure.holderName = holder.name.toUtf8().toStdString();
}

int classifyOpenFailure(QSerialPort::SerialPortError error, const QString& path) {
    const QFileInfo info(path);
    switch (error) {
    case QSerialPort::DeviceNotFoundError: return COM_FAILURE_NO_DEVICE;
    case QSerialPort::PermissionError:
        if (!info.exists())
            return COM_FAILURE_NO_DEVICE;
        if (serial::accessDenied(path))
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

} // namespace

int ComPortNumberForDevice(const char* device, const char* description) {
    if (!device || !*device)
        return RTE_ERR_BAD_ARGUMENT;
    return numberFor(QString::fromLocal8Bit(device), Text::verbatim(description ? description : ""),
                     true);
}

int FindComPort(const char* device) {
    if (!device || !*device)
        return RTE_ERR_BAD_ARGUMENT;
    const QString path = QString::fromLocal8Bit(device);
    if (!serial::deviceExists(path))
        return 0;
    return numberFor(path, Text(), true);
}

std::string ComPortDevice(int port) { return devicePath(port).toLocal8Bit().toStdString(); }

int ProvideComPort(int port, const char* device, const Text& name) {
    if (!device || !*device)
        return RTE_ERR_BAD_ARGUMENT;
    const QString path = QString::fromLocal8Bit(device);
    if (port == 0) {
        port = numberFor(path, name, true);
    } else {
        auto it = devices.find(port);
        if (it == devices.end() || !it->second.provided)
            return RTE_ERR_BAD_PORT;
        // A path is reused by the system once its device is gone: it now
        // names this port, not whatever had it before.
        for (auto other = devices.begin(); other != devices.end();) {
            if (other->first != port && other->second.path == path && !ports.count(other->first))
                other = devices.erase(other);
            else
                ++other;
        }
        devices[port] = Device{port, path, name, true};
    }
    devices[port].provided = true;
    return port;
}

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
                          Text::verbatim(info.description), false)] = true;
    std::vector<ComPortInfo> out;
    for (const auto& [n, d] : devices)
        if (present.count(n) || d.named)
            out.push_back(
                {n, d.path.toLocal8Bit().toStdString(), d.description.shown(), d.provided});
    return out;
}

std::vector<ComPortInfo> ListComPorts() { return ListComPorts(FindComPorts()); }

std::vector<ComPortInfo> NamedComPorts() {
    std::vector<ComPortInfo> out;
    for (const auto& [n, d] : devices)
        if (d.named)
            out.push_back(
                {n, d.path.toLocal8Bit().toStdString(), d.description.shown(), d.provided});
    return out;
}

// How long a lock whose owner has let go of the device is waited for: long
// enough for a program to remove it, short enough not to be felt.
constexpr int kLockLetGoTries = 20;
constexpr unsigned long kLockLetGoMs = 10;

int OpenComConfig(int port, const char* deviceName, long baudRate, int parity, int dataBits,
                  int stopBits, int, int outputQueueSize) {
    if (deviceName && *deviceName) {
        const QString path = QString::fromLocal8Bit(deviceName);
        if (devicePath(port) != path) {
            devices.erase(port);
            devices[port] = Device{port, path, Text(), true};
            nextNumber = std::max(nextNumber, port + 1);
        }
    }
    const QString path = devicePath(port);
    if (path.isEmpty()) {
        setFailure(port, COM_FAILURE_NO_DEVICE,
                   QStringLiteral("no device has the number %1").arg(port));
        return RTE_ERR_BAD_PORT;
    }
    QString why;
    if (const int problem = serial::pathProblem(path, &why)) {
        setFailure(port,
                   problem == serial::PATH_TOO_LONG ? COM_FAILURE_NAME_TOO_LONG
                                                    : COM_FAILURE_NOT_A_PATH,
                   why);
        return RTE_ERR_PORT_OPEN_FAILED;
    }
    closePort(port);

    auto* sp = new QSerialPort;
    sp->setPortName(path);
    bool opened = sp->open(QIODevice::ReadWrite);
    serial::Lock lock;
    if (!opened && sp->error() == QSerialPort::PermissionError) {
        // A lock file whose program has ended keeps the port from everyone.
        lock = serial::deviceLock(path);
        if (lock.stale && !serial::removeLock(lock, &why)) {
            Failure stale{COM_FAILURE_STALE_LOCK, why.toUtf8()};
            stale.lockFile = QFile::encodeName(lock.file).toStdString();
            failures[port] = stale;
            delete sp;
            return RTE_ERR_PORT_OPEN_FAILED;
        }
        if (lock.stale) {
            opened = sp->open(QIODevice::ReadWrite);
            if (!opened)
                lock = serial::deviceLock(path);
        } else if (!lock.file.isEmpty() && serial::deviceHolder(path).pid == 0) {
            // A lock whose owner no longer has the device open: a program that
            // closed the port a moment ago removes its lock right after, and
            // the system may already have given the device's name to a new
            // device (a pseudo-terminal). A short wait, not a verdict.
            for (int tries = 0; !opened && tries < kLockLetGoTries; ++tries) {
                QThread::msleep(kLockLetGoMs);
                opened = sp->open(QIODevice::ReadWrite);
            }
            if (!opened)
                lock = serial::deviceLock(path);
        }
    }
    if (!opened) {
        Failure failure{classifyOpenFailure(sp->error(), path), sp->errorString().toUtf8()};
        if (failure.kind == COM_FAILURE_BUSY)
            nameHolder(failure, lock, path);
        failures[port] = failure;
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
    ports[port].outCapacity = outputQueueSize > 0 ? outputQueueSize : 512;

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
    // Behind bytes the device has not taken: in order, after them.
    if (op->out.size() >= op->outCapacity)
        return RTE_ERR_OUTPUT_FULL;
    op->out.append(c);
    // Handed to the system when the callback returns, or now outside one,
    // rather than at the next turn of the event loop: on its way before
    // anything else happens. Bytes waiting for room go as room comes.
    if (!op->writable)
        flushSoon(port, *op);
    const auto it = ports.find(port);
    if (it == ports.end() || it->second.failing)
        return RTE_ERR_PORT_IO;
    tapTraffic(port, COM_SENT, &c, 1);
    return 1;
}

int GetOutQLen(int port) {
    OpenPort* op = openPort(port);
    return op ? outQLength(*op) : RTE_ERR_BAD_PORT;
}

int CallWhenOutQAtMost(int port, int level, ComOutQCallbackPtr callback) {
    OpenPort* op = openPort(port);
    if (!op)
        return RTE_ERR_BAD_PORT;
    if (!callback)
        return RTE_ERR_BAD_ARGUMENT;
    auto same = std::find_if(op->waiters.begin(), op->waiters.end(),
                             [callback](const OutQWaiter& w) { return w.callback == callback; });
    if (same != op->waiters.end())
        same->level = level;
    else
        op->waiters.push_back({level, callback});
    const int length = outQLength(*op);
    scheduleWaiters(*op, length);
    if (length <= level)
        op->waitTimer->start(0);
    return RTE_OK;
}

int CancelOutQCallback(int port, ComOutQCallbackPtr callback) {
    OpenPort* op = openPort(port);
    if (!op)
        return RTE_ERR_BAD_PORT;
    op->waiters.erase(
        std::remove_if(op->waiters.begin(), op->waiters.end(),
                       [callback](const OutQWaiter& w) { return w.callback == callback; }),
        op->waiters.end());
    if (op->waiters.empty() && op->waitTimer)
        op->waitTimer->stop();
    return RTE_OK;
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
        // What is discarded was still received: the view shows it too. The
        // queue is emptied by reading it through, the bytes the system holds
        // for the port as well as those read already, so that no byte goes
        // unseen between a look and a flush.
        QByteArray dropped = op->serial->readAll();
        serial::readWaiting(*op->serial, &dropped);
        tapTraffic(port, COM_RECEIVED, dropped.constData(), dropped.size());
        return RTE_OK;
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

long GetComHolderPid(int port) {
    auto it = failures.find(port);
    return it == failures.end() ? 0 : it->second.holderPid;
}

std::string GetComHolderName(int port) {
    auto it = failures.find(port);
    return it == failures.end() ? std::string() : it->second.holderName;
}

std::string GetComLockFile(int port) {
    auto it = failures.find(port);
    return it == failures.end() ? std::string() : it->second.lockFile;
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
