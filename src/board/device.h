#pragma once

// The simulated board's end of its line: a pseudo-terminal whose slave
// device the panel opens as a serial port, by number, like any other port.
// The board holds the master side: it hears from the serial layer when the
// panel opens and closes the port and which baud rate it sets (so nothing
// watches the line meanwhile), reads every byte the panel sends, and can be
// unplugged (the master side closed, so that the panel's port hangs up) and
// plugged in again.

#include "wire/reader.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <vector>

#include "board/pty.h"

class QSocketNotifier;

namespace board {

// The board reads its line as every servo board does.
using wire::CHANNEL_COUNT;
using wire::Event;
using wire::Reader;

class Device : public QObject {
    Q_OBJECT
public:
    explicit Device(QObject* parent = nullptr);
    ~Device() override;

    // Makes a fresh line (a new pseudo-terminal) and points the simulated
    // board's port number at its device. A board plugged in again keeps its
    // number. False, with errorText(), when the system refuses.
    bool plugIn();
    // Closes the board's end: a port open on it hangs up.
    void unplug();

    bool pluggedIn() const;
    bool lineOpen() const { return lineOpen_; } // the panel has the port open
    int port() const { return port_; }
    QString devicePath() const;
    QString errorText() const { return error_; }
    // The baud rate the panel set the port to when it last opened it, 0
    // when it is not known.
    long baudRate() const { return baudRate_; }
    const Reader& reader() const { return reader_; }

signals:
    void lineOpened();
    void lineClosed();
    void baudRateChanged();
    // One chunk of bytes as it arrived, and what the reader made of it.
    void received(const QByteArray& bytes, const std::vector<board::Event>& events);

private:
    void readLine();
    void portEvent(int port, int event, long baudRate);
    void setLineOpen(bool open);

    PseudoTerminal pty_;
    QSocketNotifier* notifier_ = nullptr;
    Reader reader_;
    bool lineOpen_ = false;
    int port_ = 0;
    int observer_ = 0; // our handle with the serial layer
    long baudRate_ = 0;
    QString error_;
};

} // namespace board
