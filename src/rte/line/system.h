#pragma once

// Internal to the serial layer: what its QSerialPort device asks of the
// system directly, beside QSerialPort, and how the system names and guards
// its ports. One implementation per platform (system_posix.cpp,
// system_win.cpp), chosen by the build.

#include <QString>
#include <QtGlobal>
#include <functional>

class QByteArray;
class QObject;
class QSerialPort;
class QSerialPortInfo;

namespace rte::line {

// Hands as many of size bytes to the open device as it takes now, without
// waiting. Returns how many it took (0 when its buffer is full), or -1 when
// the device failed for good; *error then holds the system's words.
qint64 writeSome(QSerialPort& port, const char* data, qint64 size, QString* error);

// Bytes the device still holds in its own output buffer, as the system
// reports them; 0 where it reports none (a pseudo-terminal).
qint64 deviceOutQueue(QSerialPort& port);

// Appends to *out whatever the device has received that the program has not
// read yet, without waiting (nothing where only QSerialPort can read).
void readWaiting(QSerialPort& port, QByteArray* out);

// Whether the far side of the open device has hung up (false where the
// system does not tell).
bool hungUp(QSerialPort& port);

// Calls ready on the user-interface thread each time the device can take
// bytes again, for as long as the returned object lives.
QObject* watchWritable(QSerialPort& port, std::function<void()> ready);

// Why path cannot name a device at all, before anything is opened:
// PATH_TOO_LONG or NOT_A_PATH with the system's words in *reason, or 0.
enum PathProblem { PATH_FINE = 0, PATH_TOO_LONG = 1, NOT_A_PATH = 2 };
int pathProblem(const QString& path, QString* reason);

// The lock file that keeps other programs off the device, where the system
// keeps one for it (empty otherwise), and what it says about its owner.
struct Lock {
    QString file;       // empty: no lock file for the device
    qint64 pid = 0;     // the owner it names, 0 when it names none
    QString owner;      // the owner's program name, where known
    bool stale = false; // the owner has ended (or the file is not a lock)
};
Lock deviceLock(const QString& path);
// Removes a stale lock file; false with the system's words when it cannot.
bool removeLock(const Lock& lock, QString* error);

// The process that has the device open, where the system tells: its id
// (0 when none is found) and program name.
struct Holder {
    qint64 pid = 0;
    QString name;
};
Holder deviceHolder(const QString& path);

// How the system itself numbers serial devices: the number it gives a path
// (COMn is n on Windows), or 0 where it gives none; the path of a number it
// gives (empty where none); and the first number the serial layer may hand
// out to paths the system does not number.
int systemPortNumber(const QString& path);
QString systemDevicePath(int port);
int firstFreeNumber();

// A device's path as the system's users write it, which is how the serial
// layer keeps, shows and saves it: on Windows COM5 for com5 or \\.\COM5;
// elsewhere the path as given.
QString usersPath(const QString& path);

// Whether a device is there now to be opened by that path.
bool deviceExists(const QString& path);

// The path of a port the system lists, as its users name it: the device's
// path (/dev/ttyUSB0), or on Windows the port's name (COM5, not \\.\COM5).
QString listedPath(const QSerialPortInfo& info);

// Whether the system's permissions keep the user from reading or writing
// the device (false where it does not say so by permissions).
bool accessDenied(const QString& path);

} // namespace rte::line
