// What the tests ask of Windows: there are no FIFOs, a program may make no
// symbolic link without a privilege, and a second program cannot look at a
// COM port that another has open, so the far side knows only what crosses
// the line.

#include "fixture.h"

#include "rte/rs232.h"

#include <QDir>

#include <algorithm>
#include <windows.h>

namespace fixture {

Board::~Board() = default;

bool Board::create() {
    if (!pty.open())
        return false;
    port = ComPortNumberForDevice(pty.slavePath().c_str(), "test board");
    return port > 0;
}

bool makeFifo(const QByteArray&, QString* why) {
    *why = QStringLiteral("Windows has no FIFOs in folders");
    return false;
}

bool makeSymlink(const QByteArray&, const QByteArray&, QString* why) {
    *why = QStringLiteral("Windows lets a program make symbolic links only with a privilege");
    return false;
}

bool fifoUnread(const QByteArray&) { return true; }

bool permissionsApply(QString* why) {
    *why = QStringLiteral("Windows keeps no user from a COM port by file permissions");
    return false;
}

bool portsExclusive(QString* why) {
    *why = QStringLiteral("Wine lets a second program open a COM port that one has open");
    return false;
}

bool fileOnPathRefused() { return false; }

bool replaceFile(const char* from, const char* to) {
    return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING) != 0;
}

bool removeFolder(const QString& path) {
    const QString aside = path + QStringLiteral(".removed-%1").arg(GetCurrentProcessId());
    return QDir().rename(path, aside) && QDir(aside).removeRecursively();
}

bool fillDevice(const Board&, qint64*, QString* why) {
    *why = QStringLiteral("the far end under Wine relays at once: no device buffer to fill");
    return false;
}

bool lockFilesKept(QString* why) {
    *why = QStringLiteral("Windows keeps no lock files for serial ports");
    return false;
}

bool deviceHeld(const Board& board) {
    const std::vector<int> open = OpenComPorts();
    return std::find(open.begin(), open.end(), board.port) != open.end();
}

long lineSpeed(const Board& board) { return GetComBaudRate(board.port); }

bool linePlain8N1(const Board&) { return true; }

} // namespace fixture
