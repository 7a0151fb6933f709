#pragma once

// One open serial port on Windows, over the Win32 API: overlapped ReadFile
// and WriteFile, each completion delivered on the thread that owns the
// object (the user-interface thread) through a QWinEventNotifier, so that
// nothing waits and nothing polls.
//
// Why not QSerialPort: its Windows backend learns of received bytes through
// WaitCommEvent, which some serial drivers do not serve (Wine's, for one, on
// a pseudo-terminal: no byte ever arrives). A read that is simply kept
// pending, with an inter-byte timeout and no total timeout, is served by
// every driver: it completes as soon as bytes have come and the line has
// been quiet for a moment, and otherwise waits for as long as it takes.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <memory>

namespace rte::win32 {

struct LineSettings {
    qint32 baudRate = 9600;
    int parity = 0; // 0 none, 1 odd, 2 even
    int dataBits = 8;
    int stopBits = 1;
};

class SerialLine : public QObject {
    Q_OBJECT
public:
    // Why an opening failed.
    enum OpenFailure {
        OPEN_OK = 0,
        OPEN_NO_DEVICE,  // no such port (never there, or unplugged)
        OPEN_BUSY,       // another program has it open
        OPEN_NOT_SERIAL, // the name is something other than a serial port
        OPEN_SETTINGS,   // the port refused the line settings
        OPEN_OTHER,
    };
    // Why an open line was lost.
    enum Loss { LOST_GONE = 1, LOST_HUNG_UP = 2, LOST_FAILED = 3 };

    explicit SerialLine(QObject* parent = nullptr);
    ~SerialLine() override; // closes the line

    // Opens the port by its name (COM5; \\.\COM5 is taken too) for reading
    // and writing with these settings, no flow control, DTR and RTS on, and
    // starts receiving. Returns OPEN_OK or why not; errorString() then holds
    // the system's words.
    OpenFailure open(const QString& name, const LineSettings& settings);
    bool isOpen() const;
    // Cancels what is under way and closes the port; nothing is signalled
    // after it. Safe to call when not open.
    void close();
    // Sets the line settings of the open port; false with errorString().
    bool setSettings(const LineSettings& settings);
    const LineSettings& settings() const { return settings_; }

    // Takes all size bytes for sending, in order after those taken before;
    // they go to the system as the previous write completes. false (nothing
    // taken) when the line is not open.
    bool write(const char* data, qint64 size);
    // Bytes taken by write() that the system has not yet reported sent.
    qint64 bytesToWrite() const;
    // Takes off a write the system has finished and starts the next, without
    // waiting for the event loop to hear of it (write() does so itself).
    void reapWrite();

    // What has been received and not read yet.
    qint64 bytesAvailable() const { return input_.size(); }
    qint64 read(char* data, qint64 maxSize);
    QByteArray readAll();
    // Drops what was received and not read, here and in the driver's queue.
    void clearInput();

    QString errorString() const { return error_; }

    // The system's words for a Win32 error code.
    static QString systemMessage(unsigned long code);
    // The port's name as Windows users write it: \\.\COM5 becomes COM5.
    static QString displayName(const QString& name);
    // Whether Windows knows a port of that name now (nothing is opened).
    static bool exists(const QString& name);

signals:
    // Bytes have arrived (after the one before was read or not: once per
    // completed read that brought any).
    void readyRead();
    // The system has sent count bytes of what write() took.
    void bytesWritten(qint64 count);
    // The line failed for good and is closed already; sent once.
    void lost(int why, const QString& systemText);

private:
    struct Io;
    void startRead();
    void readDone();
    void readFailed(unsigned long code);
    void startWrite();
    void writeDone();
    void fail(unsigned long code);

    std::unique_ptr<Io> io_;
    LineSettings settings_;
    QString name_;
    QString error_;
    QByteArray input_;
    QByteArray output_;      // taken, not yet reported sent; its head is in flight
    qint64 inFlight_ = 0;    // bytes of output_ handed to the pending WriteFile
    bool reading_ = false;   // a ReadFile is pending
    bool readHeld_ = false;  // reading paused: input_ is full
};

} // namespace rte::win32
