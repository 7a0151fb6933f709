#pragma once

// Shared test fixtures: the real panel loaded from the real form, a
// pseudo-terminal standing in for the board, a temporary working folder and
// a stand-in operator for message popups.

#include "farend.h"
#include "app/widgets/widgets.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <vector>

class PortSelector;
class QPoint;
class QWidget;

namespace fixture {

// Loads the main panel as start-up does (callbacks registered, settings
// restored, the program chosen, panel shown, init called) and sets
// panelHandle, with the logic's own state as a program starts with it (no
// port, nothing sent, no instruction). Returns the handle. Each start has
// settings of its own, empty at first, in a temporary folder: the user's are
// never read or written.
int startPanel();
// Starts the panel again (after stopPanel) with the settings the last one
// left, as the next run of the program would.
int restartPanel();
// The file that holds the settings of the present start.
QString settingsFile();
// Stops following the program's folder, discards the panel and forgets the
// handle.
void stopPanel();

QWidget* widget(int control);

// Runs what the event loop has been given to do so far (posted events,
// queued calls, zero-time timers), so that a test can look at their effect
// at once: the engine delivers some events that way, a release for one.
void runQueuedEvents();

int linkState();           // the link lamp's value
void pressLink();          // a real click on 连接 / 断开
void press(int control);   // a real left click on a control
QList<int> checkedItems(); // the step list's checked items, in order

PortSelector* selector(); // the 串口 ring
// Brings the 串口 list to what it holds from now on: the first look for the
// machine's ports runs on a worker thread after the first paint and fills
// the list whenever it is done, which a test comparing texts must not meet
// halfway. This waits for it.
void settlePortList();
// Chooses a port in the 串口 ring, as the operator does after opening it.
void choosePort(int port);
// The link's look, control by control: which take input, the Link button's
// label and the lamp; and a stopped run (GO, its lamp, the run timer off).
void checkLinkLook(bool up);

// A step's file relative to the working folder, "CODE/NN.pavre".
QString stepPath(int step);
// Writes a step's file with exactly these bytes, making CODE when missing.
void writeStep(int step, const QByteArray& bytes);

int intVal(int control);                 // a control's value
int intAttr(int control, int attribute); // an attribute's value (ATTR_DIMMED, ATTR_ENABLED)
QByteArray labelOf(int control);         // a control's label as the program sets it
QList<int> knobAngles();                 // the six knobs' angles, by channel
Knob* knob(int channel);
// The point of a knob in the direction of the angle from the centre of its
// half-circle scale (its minimum to the left, the middle of its range
// straight up, its maximum to the right), reach scale radii away: on the
// needle when the angle is the knob's value.
QPoint knobPoint(const Knob* knob, int angle, double reach = 0.8);

// A pseudo-terminal whose slave side is opened as a serial port by number.
struct Board {
    FarEnd pty;
    int port = 0;
    Board() = default;
    ~Board();
    // Creates the pair and gives its device a port number (not opened). The
    // system hands a freed pseudo-terminal's name out again at once, and a
    // program that closed the earlier device of that name removes its lock
    // file a moment later: a name still locked is passed by, and kept taken
    // until the board goes so that it comes to no one else's test either.
    bool create();
    // What the panel wrote, exactly count bytes or what came within the time.
    QByteArray read(int count, int timeoutMs = 2000);
    // Everything that arrives until the line is quiet.
    QByteArray readAll(int timeoutMs = 200);

private:
    std::vector<int> passedBy_; // devices held open so that their names stay taken
};

// What a test asks of the system, written for each platform
// (posix/platform.cpp, win/platform.cpp). Where the system has no such
// thing, the function returns false and says why, for the test to skip.
//
// A FIFO, or a symbolic link to target, at path.
bool makeFifo(const QByteArray& path, QString* why);
bool makeSymlink(const QByteArray& target, const QByteArray& path, QString* why);
// Whether a writer of the FIFO at path finds no reader: nobody holds it open.
bool fifoUnread(const QByteArray& path);
// Whether file permissions can keep this user from a device (not for root,
// nor on Windows), and whether a port one program has open is refused to
// another (not under Wine).
bool permissionsApply(QString* why);
bool portsExclusive(QString* why);
// Whether a folder's permissions keep this user from making files in it
// (not for root; not on Windows, whose read-only flag on a folder does not).
bool folderPermissionsApply(QString* why);
// Whether the system calls a path through a file refused (POSIX: not a
// directory) rather than missing (Windows: the path is not found).
bool fileOnPathRefused();
// Puts the file from in the place of the file to in one step, as an editor
// saves: a rename, which on Windows is told to replace what it finds.
bool replaceFile(const char* from, const char* to);
// Removes a folder whole as another program would. On Windows that is a
// move out of the way first (into the recycle bin, say): a folder that
// this program watches is held open, and a removal in place leaves it there
// until its last holder lets go.
bool removeFolder(const QString& path);
// Fills the device's own buffer from a second writer on the panel's side,
// *held saying how much it took; false with why where that cannot be done.
bool fillDevice(const Board& board, qint64* held, QString* why);
// Whether the build has the simulated board (it needs pseudo-terminals).
bool simulatedBoardBuilt(QString* why);
// Whether programs keep lock files for the serial ports they hold.
bool lockFilesKept(QString* why);
// Whether the panel's side of the board's port is open, and the baud rate it
// was set to: as the far side sees it where the system tells (a
// pseudo-terminal's master), else as the serial layer has it.
bool deviceHeld(const Board& board);
long lineSpeed(const Board& board);
// Whether the line is 8 data bits, no parity, one stop bit, no flow
// control, as the far side sees it; true where it cannot see (Windows).
bool linePlain8N1(const Board& board);

// Popups that no test asked for: armed in a test's init, taken and checked
// in its cleanup. A Popups capture set up meanwhile takes precedence while
// it lives.
void armUnexpectedPopups();
QStringList takeUnexpectedPopups(); // and disarms
// A test's end: takes the unexpected popups, takes the link down if it is
// up, discards the panel, and returns the popups for the test to check.
QStringList endPanelTest();

// Captures every message popup as (title, message) while alive.
class Popups {
public:
    Popups();
    ~Popups();
    QList<QPair<QString, QString>> seen;
};

// The user's home, documents and settings folder in a temporary folder
// while alive: HOME and XDG_CONFIG_HOME on POSIX systems, the user's shell
// folders (Documents, the roaming application data) on Windows.
class Home {
public:
    Home();
    ~Home();
    QString documents() const { return dir_.filePath("Documents"); }
    QString settings() const; // the folder the program's settings go in

private:
    QTemporaryDir dir_;
    QStringList saved_; // what was there before, to be put back
};

// A port whose name goes when it is unplugged and is given to no other
// device meanwhile. POSIX: a link in a folder to a pseudo-terminal, as a
// virtual port made with socat is (a freed pseudo-terminal's own name may be
// taken again at once by anyone). Windows: the test pair's COM port, which
// goes with its far side, its name given to no other port until the end.
struct PluggedPort {
    Board board;
    QString name;
    int port = 0;
    bool plug(const QString& folder);
    bool unplug();
};

// The ways users of the system write a port's name, the name itself first:
// on Windows COM10 is also com10 and \\.\COM10; a POSIX path has one.
QStringList portSpellings(const QString& name);

// Makes a fresh temporary folder the working directory while alive. With
// KESTRAP_TEST_SETTINGS in the environment, the folder starts with a
// kestrap.ini holding that text ("\n" for a line end), so that a whole test
// program can be run again under other motion settings.
class WorkDir {
public:
    WorkDir();
    ~WorkDir();
    QString path() const { return dir_.path(); }
    QString file(const QString& relative) const { return dir_.filePath(relative); }

private:
    QTemporaryDir dir_;
    QString previous_;
};

// Forms made to be refused: the given form without the widget of that name
// (and what it holds); widgets nested depth deep; entities declared and the
// text that uses them, where a label's text goes.
QByteArray withoutWidget(const QByteArray& form, const QByteArray& name);
QByteArray deepForm(int depth);
QByteArray entityForm(const QByteArray& declarations, const QByteArray& text);

} // namespace fixture
