// The numbered serial calls: each port number maps onto one line object
// (line/line.h) from OpenComConfig to CloseCom; the line does the work.

#include "rs232.h"

#include "line/inprocess.h"
#include "line/line.h"
#include "line/numbers.h"
#include "line/system.h"
#include "thread.h"

#include <map>

namespace line = rte::line;

namespace {

// The open (or opening) line of each port number.
std::map<int, line::Line*> lines;
// Why the last opening of a port failed, or why its line was lost since.
std::map<int, line::OpenFailure> failures;
// Kept apart from failures because the two end differently: CloseCom erases the loss but leaves
// the failure and its text readable.
std::map<int, int> losses;

line::Line* lineOf(int port) {
    auto it = lines.find(port);
    return it == lines.end() ? nullptr : it->second;
}

// A line bytes may be written to and callbacks installed on.
line::Line* usable(int port) {
    line::Line* l = lineOf(port);
    return l && l->usable() ? l : nullptr;
}

// Closes the port's line and forgets it. The object goes at the next turn
// of the event loop: this may run inside one of its own calls.
bool forget(int port) {
    auto it = lines.find(port);
    if (it == lines.end())
        return false;
    line::Line* l = it->second;
    // Out of the table before it is closed, so that code reached from close() which looks the port
    // up finds it closed already.
    lines.erase(it);
    l->close();
    l->deleteLater();
    return true;
}

const line::OpenFailure* failureOf(int port) {
    auto it = failures.find(port);
    return it == failures.end() ? nullptr : &it->second;
}

} // namespace

int ProvideComPort(int port, const char* device, const Text& name) {
    if (!device || !*device)
        return RTE_ERR_BAD_ARGUMENT;
    // The function tells provide which numbers have a line in the table at the moment; a line
    // still being opened counts too.
    return line::provide(port, QString::fromLocal8Bit(device), name,
                         [](int number) { return lines.count(number) > 0; });
}

bool ComDeviceLockedByOther(const char* device) {
    if (!device || !*device)
        return false;
    const line::Lock lock = line::deviceLock(QString::fromLocal8Bit(device));
    // A stale lock does not count, as its program has ended and opening the port can remove it.
    return !lock.file.isEmpty() && !lock.stale;
}

int ProvideInProcessComPort(const char* device, const Text& name,
                            std::function<void(const char* bytes, int count)> receive) {
    if (!device || !*device)
        return RTE_ERR_BAD_ARGUMENT;
    const QString path = QString::fromLocal8Bit(device);
    line::addInProcessDevice(path, std::move(receive));
    // Port 0 asks for a new number. The device is registered under its path first, so by the time
    // the number exists OpenComConfig recognises the path as an in-process one.
    return line::provide(0, path, name, [](int number) { return lines.count(number) > 0; });
}

int OpenComConfig(int port, const char* deviceName, long baudRate, int parity, int dataBits,
                  int stopBits, int, int outputQueueSize) {
    rte::assertUserInterfaceThread();
    // Must come before devicePath, which is to find the device just named and not the one the
    // number stood for earlier.
    if (deviceName && *deviceName)
        line::renumber(port, QString::fromLocal8Bit(deviceName));
    const QString path = line::devicePath(port);
    line::OpenFailure failure;
    if (path.isEmpty()) {
        failure.kind = COM_FAILURE_NO_DEVICE;
        failure.text = QStringLiteral("no device has the number %1").arg(port).toUtf8();
        failures[port] = failure;
        return RTE_ERR_BAD_PORT;
    }
    // An in-process device has no path in the system to check. A failure up to here returns before
    // forget, so a line already in the table for this port stays there.
    if (!line::isInProcessDevice(path) && !line::pathUsable(path, &failure)) {
        failures[port] = failure;
        return RTE_ERR_PORT_OPEN_FAILED;
    }
    // Closes the old line before the new one opens, since both may want the same device. Only the
    // old object's deletion is put off.
    forget(port);
    auto* l = new line::Line(port, path, {baudRate, parity, dataBits, stopBits},
                             outputQueueSize > 0 ? outputQueueSize : 512);
    if (l->open() < 0) {
        // The failure is copied before the line is deleted. A plain delete will do here, because
        // the line is not in the table yet and whenLost is not set.
        failures[port] = l->failure();
        delete l;
        return RTE_ERR_PORT_OPEN_FAILED;
    }
    // A successful start clears what earlier attempts left, so GetComFailure and GetComLoss speak
    // only of this opening.
    failures.erase(port);
    losses.erase(port);
    lines[port] = l;
    // A lost line is forgotten at once, what it was lost to kept: the port
    // is closed already, and CloseCom has nothing more to close.
    l->whenLost = [port, l] {
        // Both values are copied before forget closes the line. The line object, and this function
        // stored in it, outlive the call because forget uses deleteLater.
        failures[port] = l->failure();
        losses[port] = l->loss();
        forget(port);
    };
    return RTE_OK;
}

int InstallComCallback(int port, int eventMask, int, int, ComCallbackPtr callback,
                       void* callbackData) {
    line::Line* l = usable(port);
    if (!l)
        return RTE_ERR_BAD_PORT;
    // Tested before the callback is, so removing a receiver works with a null callback.
    if (eventMask == 0) {
        l->setReceiver(nullptr, nullptr);
        return RTE_OK;
    }
    if (eventMask != LWRS_RXCHAR || !callback)
        return RTE_ERR_BAD_ARGUMENT;
    l->setReceiver(callback, callbackData);
    return RTE_OK;
}

int InstallComLostCallback(int port, ComLostCallbackPtr callback) {
    line::Line* l = usable(port);
    if (!l)
        return RTE_ERR_BAD_PORT;
    l->setLossReceiver(callback);
    return RTE_OK;
}

int ComWrtByte(int port, int byte) {
    // Keeps the low 8 bits: 0x141 goes out as 0x41, and -1 as 0xFF.
    const char c = static_cast<char>(byte & 0xFF);
    return ComWrt(port, &c, 1);
}

namespace {

int write(int port, const char* buffer, int count, bool now) {
    line::Line* l = usable(port);
    if (!l)
        return RTE_ERR_BAD_PORT;
    // The port is checked first, so a closed port gives RTE_ERR_BAD_PORT whatever the buffer. A
    // null buffer is refused even with a count of 0.
    if (!buffer || count < 0)
        return RTE_ERR_BAD_ARGUMENT;
    if (count == 0)
        return 0;
    return l->write(buffer, count, now);
}

} // namespace

int ComWrt(int port, const char* buffer, int count) { return write(port, buffer, count, false); }

int ComWrtNow(int port, const char* buffer, int count) { return write(port, buffer, count, true); }

int GetOutQLen(int port) {
    line::Line* l = usable(port);
    return l ? l->outQueueLength() : RTE_ERR_BAD_PORT;
}

int CallWhenOutQAtMost(int port, int level, ComOutQCallbackPtr callback) {
    line::Line* l = usable(port);
    if (!l)
        return RTE_ERR_BAD_PORT;
    if (!callback)
        return RTE_ERR_BAD_ARGUMENT;
    l->callWhenOutQAtMost(level, callback);
    return RTE_OK;
}

int CancelOutQCallback(int port, ComOutQCallbackPtr callback) {
    line::Line* l = usable(port);
    if (!l)
        return RTE_ERR_BAD_PORT;
    l->cancelOutQCallback(callback);
    return RTE_OK;
}

int GetInQLen(int port) {
    line::Line* l = usable(port);
    return l ? l->inQueueLength() : RTE_ERR_BAD_PORT;
}

int ComRd(int port, char* buffer, int count) {
    line::Line* l = usable(port);
    if (!l)
        return RTE_ERR_BAD_PORT;
    if (!buffer || count < 0)
        return RTE_ERR_BAD_ARGUMENT;
    return l->read(buffer, count);
}

int FlushInQ(int port) {
    line::Line* l = usable(port);
    if (!l)
        return RTE_ERR_BAD_PORT;
    l->flushInput();
    return RTE_OK;
}

int CloseCom(int port) {
    rte::assertUserInterfaceThread();
    // A lost port was closed when it was lost: only why is forgotten.
    losses.erase(port);
    // After a loss the line has left the table already, so this gives RTE_ERR_BAD_PORT although
    // the loss was erased just above.
    return forget(port) ? RTE_OK : RTE_ERR_BAD_PORT;
}

int GetComFailure(int port) {
    const line::OpenFailure* f = failureOf(port);
    return f ? f->kind : COM_FAILURE_NONE;
}

int GetComLoss(int port) {
    auto it = losses.find(port);
    return it == losses.end() ? 0 : it->second;
}

const char* GetComErrorText(int port) {
    const line::OpenFailure* f = failureOf(port);
    // The pointer leads into the stored failure: it holds until the port's next failure replaces
    // that entry or a successful opening erases it. Copy the text to keep it longer.
    return f ? f->text.constData() : "";
}

long GetComHolderPid(int port) {
    const line::OpenFailure* f = failureOf(port);
    // 0 stands both for no failure and for a failure whose holder is not known.
    return f ? f->holderPid : 0;
}

std::string GetComHolderName(int port) {
    const line::OpenFailure* f = failureOf(port);
    return f ? f->holderName : std::string();
}

std::string GetComLockFile(int port) {
    const line::OpenFailure* f = failureOf(port);
    return f ? f->lockFile : std::string();
}

long GetComBaudRate(int port) {
    line::Line* l = lineOf(port);
    // Asks for the Open state itself, so a port whose device is still being tried gives 0 even
    // though its line is in the table.
    return l && l->state() == line::State::Open ? l->baudRate() : 0;
}

std::vector<int> OpenComPorts() {
    std::vector<int> open;
    // The map is ordered by port number, so the result is ascending without a sort.
    for (const auto& [number, l] : lines)
        if (l->state() == line::State::Open)
            open.push_back(number);
    return open;
}
