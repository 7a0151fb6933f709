#include "serialline_win.h"

#include <QTimer>
#include <QWinEventNotifier>
#include <algorithm>
#include <cstring>
#include <windows.h>

namespace rte::win32 {

namespace {
// A read completes once the line has been quiet this long after a byte.
constexpr DWORD kQuietMs = 2;
constexpr DWORD kReadChunk = 4096;
constexpr DWORD kWriteChunk = 4096;
// Received bytes held for the program at most; beyond them reading waits,
// and the driver's own queue holds the rest, until the program reads.
constexpr qint64 kInputHeld = 1 << 20;
// How long closing waits for the system to give back a cancelled read or
// write; a driver that keeps it longer keeps its buffers too (they leak).
constexpr DWORD kCancelWaitMs = 1000;
// How long a read or write that did nothing waits before it is tried again,
// and how many reads in a row may report the far side gone before it is.
constexpr int kRetryMs = 50;
constexpr int kBrokenReads = 4;
const QString kDevicePrefix = QStringLiteral("\\\\.\\");

// Whether a request ended by its time-out: Windows ends it short and calls
// that success, Wine reports the time-out; either way the port is fine.
bool timedOut(unsigned long code) { return code == ERROR_TIMEOUT || code == ERROR_SEM_TIMEOUT; }
} // namespace

struct SerialLine::Io {
    HANDLE handle = INVALID_HANDLE_VALUE;
    HANDLE readEvent = nullptr;
    HANDLE writeEvent = nullptr;
    OVERLAPPED readOv{};
    OVERLAPPED writeOv{};
    char readBuf[kReadChunk];
    char writeBuf[kWriteChunk];
    QWinEventNotifier* readNote = nullptr;
    QWinEventNotifier* writeNote = nullptr;
    int emptyReads = 0;
    int brokenReads = 0;
};

SerialLine::SerialLine(QObject* parent) : QObject(parent) {}

SerialLine::~SerialLine() { close(); }

QString SerialLine::systemMessage(unsigned long code) {
    wchar_t* text = nullptr;
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    QString message = n ? QString::fromWCharArray(text, int(n)).trimmed()
                        : QStringLiteral("system error %1").arg(code);
    if (text)
        LocalFree(text);
    return message;
}

QString SerialLine::displayName(const QString& name) {
    return name.startsWith(kDevicePrefix) ? name.mid(kDevicePrefix.size()) : name;
}

bool SerialLine::exists(const QString& name) {
    const QString device = displayName(name);
    if (device.isEmpty())
        return false;
    wchar_t target[512];
    if (QueryDosDeviceW(reinterpret_cast<const wchar_t*>(device.utf16()), target, 512) != 0)
        return true;
    // Not every port has a name of its own in the system's device names
    // (Wine's ports have none): the port itself answers, opened for no
    // access at all. Held by a program (this one, say), it is there.
    const QString path = kDevicePrefix + device;
    HANDLE h = CreateFileW(reinterpret_cast<const wchar_t*>(path.utf16()), 0,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        CloseHandle(h);
        return true;
    }
    switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_DEVICE_NOT_CONNECTED:
    case ERROR_INVALID_NAME: return false;
    default: return true;
    }
}

bool SerialLine::isOpen() const { return io_ && io_->handle != INVALID_HANDLE_VALUE; }

namespace {
bool applySettings(HANDLE handle, const LineSettings& s) {
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!GetCommState(handle, &dcb))
        return false;
    dcb.BaudRate = DWORD(s.baudRate);
    dcb.ByteSize = BYTE(s.dataBits);
    dcb.Parity = s.parity == 1 ? ODDPARITY : s.parity == 2 ? EVENPARITY : NOPARITY;
    dcb.fParity = s.parity != 0;
    dcb.StopBits = s.stopBits == 2 ? TWOSTOPBITS : ONESTOPBIT;
    dcb.fBinary = TRUE;
    dcb.fOutxCtsFlow = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDsrSensitivity = FALSE;
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    dcb.fErrorChar = FALSE;
    dcb.fNull = FALSE;
    dcb.fAbortOnError = FALSE;
    return SetCommState(handle, &dcb) != 0;
}
} // namespace

SerialLine::OpenFailure SerialLine::open(const QString& name, const LineSettings& settings) {
    close();
    name_ = displayName(name);
    error_.clear();
    const QString device = kDevicePrefix + name_;
    HANDLE handle = CreateFileW(reinterpret_cast<const wchar_t*>(device.utf16()),
                                GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_FLAG_OVERLAPPED, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        error_ = systemMessage(code);
        switch (code) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_DEV_NOT_EXIST:
        case ERROR_DEVICE_NOT_CONNECTED: return OPEN_NO_DEVICE;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION: return OPEN_BUSY;
        case ERROR_INVALID_NAME: return OPEN_NOT_SERIAL;
        default: return OPEN_OTHER;
        }
    }
    DCB probe{};
    probe.DCBlength = sizeof probe;
    if (!GetCommState(handle, &probe)) {
        error_ = systemMessage(GetLastError());
        CloseHandle(handle);
        return OPEN_NOT_SERIAL;
    }
    // Reads wait for the first byte as long as it takes, then end once the
    // line has been quiet for a moment; writes never time out.
    COMMTIMEOUTS timeouts{kQuietMs, 0, 0, 0, 0};
    if (!applySettings(handle, settings) || !SetCommTimeouts(handle, &timeouts)) {
        error_ = systemMessage(GetLastError());
        CloseHandle(handle);
        return OPEN_SETTINGS;
    }
    // What the driver held from before this program is not for it.
    PurgeComm(handle, PURGE_RXCLEAR | PURGE_TXCLEAR | PURGE_RXABORT | PURGE_TXABORT);

    io_ = std::make_unique<Io>();
    io_->handle = handle;
    io_->readEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    io_->writeEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    io_->readNote = new QWinEventNotifier(io_->readEvent, this);
    io_->writeNote = new QWinEventNotifier(io_->writeEvent, this);
    connect(io_->readNote, &QWinEventNotifier::activated, this, &SerialLine::readDone);
    connect(io_->writeNote, &QWinEventNotifier::activated, this, &SerialLine::writeDone);
    settings_ = settings;
    startRead();
    return isOpen() ? OPEN_OK : OPEN_OTHER;
}

bool SerialLine::setSettings(const LineSettings& settings) {
    if (!isOpen())
        return false;
    if (!applySettings(io_->handle, settings)) {
        error_ = systemMessage(GetLastError());
        return false;
    }
    settings_ = settings;
    return true;
}

void SerialLine::close() {
    if (!io_)
        return;
    std::unique_ptr<Io> io = std::move(io_);
    delete io->readNote;
    delete io->writeNote;
    bool given = true;
    if (io->handle != INVALID_HANDLE_VALUE) {
        if (reading_ || inFlight_ > 0)
            CancelIoEx(io->handle, nullptr);
        // The system writes into the buffers until it gives a request back.
        if (reading_)
            given = WaitForSingleObject(io->readEvent, kCancelWaitMs) == WAIT_OBJECT_0 && given;
        if (inFlight_ > 0)
            given = WaitForSingleObject(io->writeEvent, kCancelWaitMs) == WAIT_OBJECT_0 && given;
        CloseHandle(io->handle);
    }
    CloseHandle(io->readEvent);
    CloseHandle(io->writeEvent);
    if (!given)
        io.release(); // still the system's: left to it rather than freed under it
    reading_ = false;
    readHeld_ = false;
    inFlight_ = 0;
    input_.clear();
    output_.clear();
}

void SerialLine::fail(unsigned long code) {
    const QString text = systemMessage(code);
    // A port Windows no longer knows is gone, whatever the last call said.
    int why = LOST_FAILED;
    if (!exists(name_))
        why = LOST_GONE;
    else if (code == ERROR_BROKEN_PIPE)
        why = LOST_HUNG_UP;
    close();
    error_ = text;
    // Told from the event loop, never from inside a call of the owner's.
    QTimer::singleShot(0, this, [this, why, text] { emit lost(why, text); });
}

void SerialLine::startRead() {
    if (!isOpen() || reading_)
        return;
    if (input_.size() >= kInputHeld) {
        readHeld_ = true;
        return;
    }
    readHeld_ = false;
    std::memset(&io_->readOv, 0, sizeof io_->readOv);
    io_->readOv.hEvent = io_->readEvent;
    ResetEvent(io_->readEvent);
    // Done at once or later, the completion signals the event either way.
    if (!ReadFile(io_->handle, io_->readBuf, kReadChunk, nullptr, &io_->readOv)) {
        const DWORD code = GetLastError();
        if (code != ERROR_IO_PENDING) {
            readFailed(code);
            return;
        }
    }
    reading_ = true;
}

// A read that reports the far side gone while the port is still there is
// tried again a few times before the line counts as hung up: Wine reports
// one now and then on a pseudo-terminal that is flooded, and a far side that
// has really gone goes on reporting it.
void SerialLine::readFailed(unsigned long code) {
    if (code == ERROR_BROKEN_PIPE && ++io_->brokenReads < kBrokenReads && exists(name_)) {
        ResetEvent(io_->readEvent);
        QTimer::singleShot(kRetryMs, this, [this] { startRead(); });
        return;
    }
    fail(code);
}

void SerialLine::readDone() {
    if (!isOpen() || !reading_)
        return;
    DWORD n = 0;
    if (!GetOverlappedResult(io_->handle, &io_->readOv, &n, FALSE)) {
        const DWORD code = GetLastError();
        if (code == ERROR_IO_INCOMPLETE)
            return;
        // A read that timed out has brought what it says, as one that ends
        // short does (Wine ends reads so while the line sends).
        if (!timedOut(code)) {
            reading_ = false;
            readFailed(code);
            return;
        }
    }
    reading_ = false;
    if (n > 0) {
        io_->brokenReads = 0;
        io_->emptyReads = 0;
        input_.append(io_->readBuf, qsizetype(n));
        startRead();
        emit readyRead();
        return;
    }
    // A quiet line does not end a read: one that ends empty may mean the
    // port went away, which asking for its state tells.
    DWORD errors = 0;
    COMSTAT status{};
    if (!ClearCommError(io_->handle, &errors, &status)) {
        fail(GetLastError());
        return;
    }
    // A driver that keeps ending reads empty is asked again a little later,
    // not at once in a loop.
    if (++io_->emptyReads < 3) {
        startRead();
    } else {
        ResetEvent(io_->readEvent);
        QTimer::singleShot(kRetryMs, this, [this] { startRead(); });
    }
}

bool SerialLine::write(const char* data, qint64 size) {
    if (!isOpen())
        return false;
    reapWrite();
    output_.append(data, qsizetype(size));
    startWrite();
    return true;
}

qint64 SerialLine::bytesToWrite() const { return output_.size(); }

// A write the system has finished is taken off at once, and the next one
// started: bytes written in one go by the program leave in one go, and what
// is still to go is known, without waiting for the event loop to hear of
// each completion. Those who wait for room hear of it from the event loop.
void SerialLine::reapWrite() {
    if (!isOpen() || inFlight_ == 0 || !HasOverlappedIoCompleted(&io_->writeOv))
        return;
    DWORD n = 0;
    if (!GetOverlappedResult(io_->handle, &io_->writeOv, &n, FALSE))
        return; // a failure, or a time-out: the notifier's call deals with it
    inFlight_ = 0;
    output_.remove(0, qsizetype(n));
    ResetEvent(io_->writeEvent);
    startWrite();
    if (n > 0)
        QTimer::singleShot(0, this, [this, n] {
            if (isOpen())
                emit bytesWritten(qint64(n));
        });
}

void SerialLine::startWrite() {
    if (!isOpen() || inFlight_ > 0 || output_.isEmpty())
        return;
    const DWORD chunk = DWORD(std::min<qint64>(output_.size(), kWriteChunk));
    // A buffer of its own: output_ may grow (and move) while the system has it.
    std::memcpy(io_->writeBuf, output_.constData(), chunk);
    std::memset(&io_->writeOv, 0, sizeof io_->writeOv);
    io_->writeOv.hEvent = io_->writeEvent;
    ResetEvent(io_->writeEvent);
    if (!WriteFile(io_->handle, io_->writeBuf, chunk, nullptr, &io_->writeOv)) {
        const DWORD code = GetLastError();
        if (code != ERROR_IO_PENDING) {
            fail(code);
            return;
        }
    }
    inFlight_ = chunk;
}

void SerialLine::writeDone() {
    if (!isOpen() || inFlight_ == 0)
        return;
    DWORD n = 0;
    if (!GetOverlappedResult(io_->handle, &io_->writeOv, &n, FALSE)) {
        const DWORD code = GetLastError();
        if (code == ERROR_IO_INCOMPLETE)
            return;
        // A write that timed out has sent what it says and the line is
        // still there (a far side that reads nothing for a while).
        if (!timedOut(code)) {
            inFlight_ = 0;
            fail(code);
            return;
        }
    }
    inFlight_ = 0;
    output_.remove(0, qsizetype(n));
    if (n == 0) {
        // Nothing taken: offered again a little later, not at once in a loop.
        ResetEvent(io_->writeEvent);
        QTimer::singleShot(kRetryMs, this, [this] { startWrite(); });
        return;
    }
    startWrite();
    emit bytesWritten(qint64(n));
}

qint64 SerialLine::read(char* data, qint64 maxSize) {
    const qint64 n = std::min<qint64>(maxSize, input_.size());
    if (n <= 0)
        return 0;
    std::memcpy(data, input_.constData(), size_t(n));
    input_.remove(0, qsizetype(n));
    if (readHeld_)
        startRead();
    return n;
}

QByteArray SerialLine::readAll() {
    QByteArray all;
    all.swap(input_);
    if (readHeld_)
        startRead();
    return all;
}

void SerialLine::clearInput() {
    input_.clear();
    if (isOpen())
        PurgeComm(io_->handle, PURGE_RXCLEAR);
    if (readHeld_)
        startRead();
}

} // namespace rte::win32
