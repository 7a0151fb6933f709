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

// Turns the pair's panel name, such as COM10, into the port number by which deviceHeld and
// lineSpeed later find it.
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

bool folderPermissionsApply(QString* why) {
    *why =
        QStringLiteral("a folder's read-only flag keeps no one from making files in it on Windows");
    return false;
}

bool portsExclusive(QString* why) {
    *why = QStringLiteral("Wine lets a second program open a COM port that one has open");
    return false;
}

bool fileOnPathRefused() { return false; }

// Without the flag the move would fail when the target exists. A move to another volume still
// fails, as copying is not allowed here.
bool replaceFile(const char* from, const char* to) {
    return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING) != 0;
}

bool removeFolder(const QString& path) {
    // The rename frees the name in one step, before the slower removal of the contents. If it
    // fails, nothing is deleted; if the removal fails, the path is gone all the same but the
    // result is false. The process id keeps the aside names of test processes apart.
    const QString aside = path + QStringLiteral(".removed-%1").arg(GetCurrentProcessId());
    return QDir().rename(path, aside) && QDir(aside).removeRecursively();
}

bool fillDevice(const Board&, qint64*, QString* why) {
    *why = QStringLiteral("the far end under Wine relays at once: no device buffer to fill");
    return false;
}

bool simulatedBoardBuilt(QString* why) {
    *why = QStringLiteral("Windows builds have no simulated board: it needs pseudo-terminals");
    return false;
}

namespace {
// The user's shell folders that Home moves, by their names in the registry.
const wchar_t kShellFolders[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
// Home saves and restores by position in this list, so its order and length must match the loops
// there.
const wchar_t* const kMoved[] = {L"Personal", L"AppData"};

QString shellFolder(const wchar_t* name) {
    wchar_t value[1024];
    DWORD size = sizeof value;
    // RRF_NOEXPAND returns text such as %USERPROFILE% as it is stored, so that Home can write back
    // the same text and not its expansion. The size goes in as bytes, and RegGetValueW makes sure
    // of the closing null that fromWCharArray relies on.
    if (RegGetValueW(HKEY_CURRENT_USER, kShellFolders, name,
                     RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, nullptr, value,
                     &size) != ERROR_SUCCESS)
        return QString();
    return QString::fromWCharArray(value);
}

void setShellFolder(const wchar_t* name, const QString& folder) {
    const std::wstring value = QDir::toNativeSeparators(folder).toStdWString();
    // The size is in bytes and includes the closing null: two characters make (2 + 1) * 2 = 6.
    // REG_EXPAND_SZ keeps variables in a restored value working.
    RegSetKeyValueW(HKEY_CURRENT_USER, kShellFolders, name, REG_EXPAND_SZ, value.c_str(),
                    DWORD((value.size() + 1) * sizeof(wchar_t)));
}
} // namespace

// Both old values are read before either is overwritten. The registry outlives the process, so
// these copies are what the destructor needs to undo the change.
Home::Home() {
    for (const wchar_t* name : kMoved)
        saved_ << shellFolder(name);
    setShellFolder(L"Personal", documents());
    setShellFolder(L"AppData", settings());
    QDir().mkpath(documents());
    QDir().mkpath(settings());
}

Home::~Home() {
    for (int i = 0; i < 2; ++i)
        setShellFolder(kMoved[i], saved_[i]);
}

QString Home::settings() const { return dir_.filePath("AppData/Roaming"); }

// The wanted name is ignored: the port gets whatever number FarEnd could claim.
bool PluggedPort::plug(const QString&) {
    if (!board.create())
        return false;
    name = QString::fromStdString(board.pty.slavePath());
    port = board.port;
    return true;
}

bool PluggedPort::unplug() {
    // hangUp and not close: the numbers stay claimed, so no other test's port can appear under
    // this name while the test looks at the unplugged one.
    board.pty.hangUp();
    return !board.pty.isOpen();
}

// For COM10 these are COM10, com10 and \\.\COM10, which Windows takes as the same port.
QStringList portSpellings(const QString& name) {
    return {name, name.toLower(), QStringLiteral("\\\\.\\") + name};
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
