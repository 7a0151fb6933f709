#pragma once

// Serial ports by number. On Windows port n is COMn; elsewhere every device
// path that was ever listed or named gets a number, stable for the run.
// Every call here is made from the user-interface thread, but for
// FindComPorts.

#include "status.h"
#include "text.h"

#include <functional>
#include <string>
#include <vector>

enum { PARITY_NONE = 0, PARITY_ODD = 1, PARITY_EVEN = 2 };

// Called with the port number when bytes have arrived on an open port
// (event mask 1). Runs on the user-interface thread, never inside another
// callback. While one call is held back (a popup is open), further arrivals
// add no more calls: bytes that keep coming cannot pile up calls.
using ComCallbackPtr = void (*)(int portNumber, int eventMask, void* callbackData);
enum { LWRS_RXCHAR = 1 };

// Opens the port for reading and writing with the given line settings
// (no flow control); its output queue holds outputQueueSize bytes (512 when
// that is not positive). deviceName, when not empty, names the device to use
// for this number. Opening a port that is open closes it first. A lock file
// left by a program that has ended is removed on the way. Never waits: a
// device that another program has just let go of, and whose lock is still
// there, is tried again for a moment while the port counts as open (bytes
// written meanwhile wait in the output queue); should it not open, the
// port is lost with COM_LOST_NOT_OPENED. Returns 0, or RTE_ERR_BAD_PORT (no
// device with that number) or RTE_ERR_PORT_OPEN_FAILED; GetComFailure and
// GetComErrorText then say why.
int OpenComConfig(int port, const char* deviceName, long baudRate, int parity, int dataBits,
                  int stopBits, int inputQueueSize, int outputQueueSize);

// eventMask LWRS_RXCHAR installs callback for received bytes; 0 removes it.
// notifyCount and eventCharacter are accepted and unused.
int InstallComCallback(int port, int eventMask, int notifyCount, int eventCharacter,
                       ComCallbackPtr callback, void* callbackData);

// Queues one byte (the low 8 bits of byte) for output. Bytes leave in call
// order: handed to the device at once while it takes them, otherwise kept in
// the port's output queue and handed over as the device takes more. A device
// whose buffer is full is waited for, never taken for a lost one; only a real
// failure (the device gone, hung up, an I/O error) loses the port. Returns 1,
// RTE_ERR_BAD_PORT, RTE_ERR_PORT_IO when the device failed, or
// RTE_ERR_OUTPUT_FULL when the output queue is full (the byte is not queued).
int ComWrtByte(int port, int byte);

// Queues count bytes as ComWrtByte queues each, in one piece: handed to the
// device in one write where it takes them. Where the output queue has room
// for only some, those first ones are queued and the rest are not, exactly
// as count calls of ComWrtByte would do. Returns how many were queued (count
// when all), RTE_ERR_OUTPUT_FULL when none fit, RTE_ERR_BAD_ARGUMENT, or the
// statuses of ComWrtByte.
int ComWrt(int port, const char* buffer, int count);
// As ComWrt, and handed to the device at once even inside a callback, with
// whatever the callback wrote before them: for bytes that end what a
// callback sends, so that they need not wait for the rest of its work.
int ComWrtNow(int port, const char* buffer, int count);

// Bytes written to the port that have not left yet: those in its output
// queue and those the device still holds. Where a device does not report its
// own (a pseudo-terminal), what it was given is counted out at the port's
// baud rate, as a real line would send it. A negative status when the port
// is not open.
int GetOutQLen(int port);

// Calls callback once, on the user-interface thread as a callback of its
// own, as soon as GetOutQLen(port) is level or less; when it is already, at
// the next turn of the event loop. Asking again with the same callback moves
// it to the new level. A waiting callback is dropped, uncalled, when the port
// closes or when it is cancelled. Returns 0 or RTE_ERR_BAD_PORT.
using ComOutQCallbackPtr = void (*)(int portNumber);
int CallWhenOutQAtMost(int port, int level, ComOutQCallbackPtr callback);
int CancelOutQCallback(int port, ComOutQCallbackPtr callback);

int GetInQLen(int port);                      // bytes waiting, or a negative status
int ComRd(int port, char* buffer, int count); // reads up to count bytes; returns how many
int FlushInQ(int port);                       // discards every byte waiting
int CloseCom(int port);                       // 0, or RTE_ERR_BAD_PORT when it was not open

// Why the last opening of the port failed, or why the port was lost since
// (as a kind of failure: a device gone is COM_FAILURE_NO_DEVICE), and the
// system's own words for it (UTF-8, empty when there was no failure).
enum ComFailure {
    COM_FAILURE_NONE = 0,
    COM_FAILURE_NO_DEVICE = 1,  // no such device (never there, or unplugged)
    COM_FAILURE_PERMISSION = 2, // the user may not open the device
    COM_FAILURE_BUSY = 3,       // another program holds the device
    COM_FAILURE_NOT_SERIAL = 4, // the path is not a serial device
    COM_FAILURE_SETTINGS = 5,   // the device refused the line settings
    COM_FAILURE_OTHER = 6,
    COM_FAILURE_NAME_TOO_LONG = 7, // the path is longer than the system takes
    COM_FAILURE_NOT_A_PATH = 8,    // the name holds what no path can (control characters)
    COM_FAILURE_STALE_LOCK = 9,    // a lock file whose program has ended, that cannot be removed
    COM_FAILURE_HUNG_UP = 10,      // an open port's far side hung up (its loss)
};
int GetComFailure(int port);
const char* GetComErrorText(int port);
// For COM_FAILURE_BUSY, the process that holds the device where the system
// tells: its id (0 when it does not tell) and program name (UTF-8, may be
// empty).
long GetComHolderPid(int port);
std::string GetComHolderName(int port);
// For COM_FAILURE_STALE_LOCK (and BUSY when a lock file says so), the lock
// file's path.
std::string GetComLockFile(int port);

// Called once, as a callback of its own on the user-interface thread, when
// an open port fails for good, with why: the device is gone (unplugged), its
// far side hung up, the user may no longer use it, or it failed otherwise;
// systemText is the system's own words (UTF-8, maybe empty). By then the
// device is closed already, once, and nothing more arrives from it; the port
// takes no more bytes, and CloseCom has nothing left to close
// (RTE_ERR_BAD_PORT) but forgets why it was lost.
// COM_LOST_NOT_OPENED: a port that OpenComConfig accepted while another
// program was letting go of its device could not be opened after all;
// GetComFailure and the calls after it say why, as for a failed opening.
// COM_LOST_UNPLUGGED: a port the program provides (ProvideComPort) went
// because the program itself took its device away.
// Pass null to remove.
enum ComLoss {
    COM_LOST_GONE = 1,
    COM_LOST_HUNG_UP = 2,
    COM_LOST_FAILED = 3,
    COM_LOST_PERMISSION = 4,
    COM_LOST_NOT_OPENED = 5,
    COM_LOST_UNPLUGGED = 6,
};
using ComLostCallbackPtr = void (*)(int portNumber, int why, const char* systemText);
int InstallComLostCallback(int port, ComLostCallbackPtr callback);
// Why the port was lost (a ComLoss), or 0: while it was not, and once it is
// opened again or CloseCom is called for it.
int GetComLoss(int port);

struct ComPortInfo {
    int number;
    std::string device;      // e.g. /dev/ttyUSB0 or COM3
    std::string description; // e.g. the adapter's name, a provided port's name, in the language
                             // shown; may be empty
    bool provided = false;   // a port the program itself provides (ProvideComPort)
};

// The serial ports found on the machine now, plus every device given a
// number by ComPortNumberForDevice, in number order. Looking for the ports
// takes the system a noticeable moment (some 15 ms on Linux).
std::vector<ComPortInfo> ListComPorts();
// The same in two halves, so that the looking can be done elsewhere:
// FindComPorts gives the serial ports the system reports now, their number
// 0, and is the one function here that may be called on any thread;
// ListComPorts numbers what it found, as the one above does.
std::vector<ComPortInfo> FindComPorts();
std::vector<ComPortInfo> ListComPorts(const std::vector<ComPortInfo>& found);
// Only the devices given a number by ComPortNumberForDevice (the simulated
// board among them), without looking for others: immediate.
std::vector<ComPortInfo> NamedComPorts();

// The number of a device path, giving it a new number when it has none.
// Returns a negative status for an empty path.
int ComPortNumberForDevice(const char* device, const char* description = "");

// The number of a device that is on the machine now, giving it a number
// (as ComPortNumberForDevice does) when it has none; 0 when nothing is at
// that path. Only that one path is looked at, and nothing is opened.
int FindComPort(const char* device);

// The device path behind a number, empty when there is none.
std::string ComPortDevice(int port);

// A view of the traffic: the tap is called with every byte the program
// queues on a port and every byte it takes from one, read or discarded, on
// the user-interface thread, right after the operation. It must not use the
// ports itself; an empty tap removes it.
enum ComDirection { COM_SENT = 0, COM_RECEIVED = 1 };
using ComTrafficTap =
    std::function<void(int port, ComDirection direction, const char* bytes, int count)>;
void SetComTrafficTap(ComTrafficTap tap);

// The baud rate an open port runs at; 0 when it is not open.
long GetComBaudRate(int port);

// The numbers of the ports that are open now, in number order.
std::vector<int> OpenComPorts();

// A port the program itself provides: a device whose far side it plays (a
// pseudo-terminal, say), listed like any other port and known by its name.
// With port 0 the device gets a new number. With the number of a port
// provided before, that number now stands for this device (plugged in again
// under a new path), and any other number given to the same path before is
// forgotten, since the system reuses a path once its device is gone.
// Returns the number, or RTE_ERR_BAD_ARGUMENT for an empty path and
// RTE_ERR_BAD_PORT for a number that was not provided.
int ProvideComPort(int port, const char* device, const Text& name);

// Whether a lock file of a program that still runs names the device (false
// where the system keeps no lock files, and for a lock whose program has
// ended, which opening the port removes). A device the program makes for
// itself is best taken under a name that no such lock names: a program that
// had an earlier device of that name may keep its lock a while after
// letting go of it, and the port would not open meanwhile.
bool ComDeviceLockedByOther(const char* device);

// A port whose device lives inside the program, with no device of the
// system behind it (a model of a board, say): each byte the program writes
// to it is handed to receive, on the user-interface thread, as the port
// hands bytes to a device, and what waits is counted out at the port's baud
// rate, as for a pseudo-terminal. Nothing comes back from it. It is listed
// under name like a port the program provides, and device is what stands
// for its path. Returns its number, or RTE_ERR_BAD_ARGUMENT for an empty
// device.
int ProvideInProcessComPort(const char* device, const Text& name,
                            std::function<void(const char* bytes, int count)> receive);

// Observers of the ports: told on the user-interface thread, right after it
// happened, when the program opens a port, when a port is closed (by the
// program, or because it failed), and when a port's line settings are set
// (as it opens, after COM_PORT_OPENED). Anything may register: a device on
// the far side of a port learns this way what the program does with it,
// without watching the line. The settings are those of the port as it now
// runs (all zero for COM_PORT_CLOSED).
enum ComPortEvent { COM_PORT_OPENED = 0, COM_PORT_CLOSED = 1, COM_LINE_SETTINGS = 2 };
struct ComLineSettings {
    long baudRate = 0;
    int parity = PARITY_NONE;
    int dataBits = 0;
    int stopBits = 0;
};
using ComPortObserver =
    std::function<void(int port, ComPortEvent event, const ComLineSettings& settings)>;
// Returns a handle (> 0) for RemoveComPortObserver. An observer added or
// removed while the observers are being told takes effect from the next
// event on.
int AddComPortObserver(ComPortObserver observer);
void RemoveComPortObserver(int handle); // an unknown handle is ignored
