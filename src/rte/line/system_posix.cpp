// What the serial layer asks of a POSIX system directly: writes that never
// wait, the device's own output queue, file names the system cannot take,
// and who holds a device (its lock file, the processes that have it open).

#include "system.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSerialPort>
#include <QSerialPortInfo>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QStringList>
#include <QSysInfo>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace rte::line {
namespace {

QString systemWords(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// Reads at most limit bytes of a small file without ever waiting on it (a
// FIFO or a device put where a file is expected); false when it is not a
// regular file or cannot be read.
bool readSmallFile(const QByteArray& path, int limit, QByteArray* out, struct stat* info) {
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = ::fstat(fd, info) == 0 && S_ISREG(info->st_mode);
    if (ok) {
        out->resize(limit);
        const ssize_t n = ::read(fd, out->data(), static_cast<size_t>(limit));
        ok = n >= 0;
        out->resize(ok ? static_cast<qsizetype>(n) : 0);
    }
    ::close(fd);
    return ok;
}

// The lock file's name for a device: the path without its /dev/ folder,
// every further separator made an underscore.
QString lockName(const QString& path) {
    QString name = path.startsWith(QLatin1String("/dev/")) ? path.mid(5) : path;
    name.replace(u'/', u'_');
    return QStringLiteral("LCK..") + name;
}

// The folders where programs keep serial lock files, in the order they are
// looked for.
QStringList lockFolders() {
    return {QStringLiteral("/var/lock"),
            QStringLiteral("/etc/locks"),
            QStringLiteral("/var/spool/locks"),
            QStringLiteral("/var/spool/uucp"),
            QStringLiteral("/tmp"),
            QStringLiteral("/var/tmp"),
            QStringLiteral("/var/lock/lockdev"),
            QStringLiteral("/run/lock"),
            QStandardPaths::writableLocation(QStandardPaths::TempLocation)};
}

// When the process started, in seconds since the epoch; 0 where the system
// does not say.
double processStart(qint64 pid) {
    QByteArray stat, boot;
    struct stat info {};
    if (!readSmallFile("/proc/" + QByteArray::number(pid) + "/stat", 4096, &stat, &info) ||
        !readSmallFile("/proc/stat", 1 << 16, &boot, &info))
        return 0;
    // The fields after the program's name, which may hold spaces and ')'.
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0)
        return 0;
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    const qsizetype bootLine = boot.indexOf("\nbtime ");
    if (fields.size() < 20 || bootLine < 0)
        return 0;
    const long ticks = sysconf(_SC_CLK_TCK);
    const double bootTime = boot.mid(bootLine + 7, boot.indexOf('\n', bootLine + 7) - bootLine - 7)
                                .trimmed()
                                .toDouble();
    // starttime is the 22nd field of the line, the 20th after the name.
    const double sinceBoot = fields[19].toDouble() / static_cast<double>(ticks > 0 ? ticks : 100);
    return bootTime > 0 ? bootTime + sinceBoot : 0;
}

// Whether a live program keeps the file locked (those that lock it while
// they hold the port do so, and the system lets go when they end).
bool lockedByAnother(const QByteArray& path) {
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool locked = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return locked;
}

QString processName(qint64 pid) {
    QByteArray comm;
    struct stat info {};
    if (!readSmallFile("/proc/" + QByteArray::number(pid) + "/comm", 256, &comm, &info))
        return {};
    return QString::fromLocal8Bit(comm.trimmed());
}

} // namespace

qint64 writeSome(QSerialPort& port, const char* data, qint64 size, QString* error) {
    for (;;) {
        const ssize_t n = ::write(port.handle(), data, static_cast<size_t>(size));
        if (n >= 0)
            return n;
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return 0;
        if (error)
            *error = systemWords(errno);
        return -1;
    }
}

qint64 deviceOutQueue(QSerialPort& port) {
    int waiting = 0;
    return ::ioctl(port.handle(), TIOCOUTQ, &waiting) == 0 && waiting > 0 ? waiting : 0;
}

bool hungUp(QSerialPort& port) {
    pollfd p{port.handle(), POLLIN, 0};
    return ::poll(&p, 1, 0) >= 0 && (p.revents & POLLHUP);
}

void readWaiting(QSerialPort& port, QByteArray* out) {
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(port.handle(), buffer, sizeof buffer);
        if (n > 0)
            out->append(buffer, n);
        else if (n < 0 && errno == EINTR)
            continue;
        else
            return;
    }
}

QObject* watchWritable(QSerialPort& port, std::function<void()> ready) {
    auto* notifier = new QSocketNotifier(port.handle(), QSocketNotifier::Write);
    QObject::connect(notifier, &QSocketNotifier::activated, notifier,
                     [ready = std::move(ready)] { ready(); });
    return notifier;
}

int pathProblem(const QString& path, QString* reason) {
    const QByteArray local = path.toLocal8Bit();
    // A name that the system's file names cannot hold as it was written, or
    // that holds characters no file name of a device has.
    bool control = false;
    for (const QChar c : path)
        control = control || c.unicode() < 0x20 || c.unicode() == 0x7F;
    if (path.trimmed().isEmpty() || control || local.contains('\0') ||
        QString::fromLocal8Bit(local) != path) {
        *reason = systemWords(EINVAL);
        return NOT_A_PATH;
    }
    // Too long for the system as a whole or in one of its parts, or for the
    // name of the lock file that opening it makes.
    struct stat info {};
    if ((::stat(local.constData(), &info) != 0 && errno == ENAMETOOLONG) ||
        local.size() >= PATH_MAX || lockName(path).toLocal8Bit().size() > NAME_MAX) {
        *reason = systemWords(ENAMETOOLONG);
        return PATH_TOO_LONG;
    }
    return PATH_FINE;
}

Lock deviceLock(const QString& path) {
    Lock lock;
    const QString name = lockName(path);
    for (const QString& folder : lockFolders()) {
        const QString file = QDir(folder).filePath(name);
        if (!folder.isEmpty() && QFileInfo::exists(file)) {
            lock.file = file;
            break;
        }
    }
    if (lock.file.isEmpty())
        return lock;
    QByteArray text;
    struct stat info {};
    if (!readSmallFile(QFile::encodeName(lock.file), 256, &text, &info)) {
        // Not a file a program would lock with: nothing of it can be judged.
        return lock;
    }
    // Three forms are in use: a binary process id, a process id in ASCII
    // (padded with spaces), and the id followed by the program's and the
    // machine's names, one to a line.
    const bool binary =
        text.size() == 4 && !std::isdigit(static_cast<unsigned char>(text[0])) && text[0] != ' ';
    QList<QByteArray> lines = text.split('\n');
    if (binary) {
        qint32 id = 0;
        std::memcpy(&id, text.constData(), sizeof id);
        lock.pid = id;
    } else {
        lock.pid = lines.value(0).trimmed().toLongLong();
        lock.owner = QString::fromUtf8(lines.value(1).trimmed());
    }
    const QString host = QString::fromUtf8(binary ? QByteArray() : lines.value(2).trimmed());
    const double written = static_cast<double>(info.st_mtime);
    const double age = static_cast<double>(::time(nullptr)) - written;
    if (lockedByAnother(QFile::encodeName(lock.file))) {
        // Whatever it says, its program is alive and holds it.
        lock.stale = false;
    } else if (lock.pid <= 0) {
        // An empty or garbled lock, as a program killed while writing it
        // leaves; one being written right now is a moment old.
        lock.stale = age > 2;
    } else if (!host.isEmpty() && host != QSysInfo::machineHostName()) {
        // Another machine's lock (a shared folder): its processes are not ours to judge.
        lock.stale = false;
    } else if (lock.pid == ::getpid()) {
        // This program holds no such lock: a panel that ended left it, and
        // the system gave its process id to this one (a fresh container).
        lock.stale = true;
    } else if (::kill(static_cast<pid_t>(lock.pid), 0) != 0 && errno == ESRCH) {
        lock.stale = true;
    } else {
        // A process with that id runs; it wrote the lock only if it was
        // already running then. Times are known to a second or so.
        const double started = processStart(lock.pid);
        lock.stale = started > 0 && started > written + 2;
        if (!lock.stale) {
            const QString running = processName(lock.pid);
            if (!running.isEmpty())
                lock.owner = running;
        }
    }
    return lock;
}

bool removeLock(const Lock& lock, QString* error) {
    if (::unlink(QFile::encodeName(lock.file).constData()) == 0 || errno == ENOENT)
        return true;
    *error = systemWords(errno);
    return false;
}

Holder deviceHolder(const QString& path) {
    Holder holder;
    const QByteArray wanted = QFile::encodeName(QFileInfo(path).canonicalFilePath());
    if (wanted.isEmpty())
        return holder;
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return holder;
    const qint64 self = ::getpid();
    while (dirent* entry = ::readdir(proc)) {
        bool number = false;
        const qint64 pid = QByteArray(entry->d_name).toLongLong(&number);
        if (!number || pid == self)
            continue;
        const QByteArray fdFolder = "/proc/" + QByteArray(entry->d_name) + "/fd";
        DIR* fds = ::opendir(fdFolder.constData()); // only our own, unless we are root
        if (!fds)
            continue;
        while (dirent* fd = ::readdir(fds)) {
            char target[PATH_MAX];
            const QByteArray link = fdFolder + '/' + fd->d_name;
            const ssize_t n = ::readlink(link.constData(), target, sizeof target - 1);
            if (n > 0 && QByteArray(target, n) == wanted) {
                holder.pid = pid;
                holder.name = processName(pid);
                break;
            }
        }
        ::closedir(fds);
        if (holder.pid)
            break;
    }
    ::closedir(proc);
    return holder;
}

// Devices here are files, numbered by the serial layer alone.
int systemPortNumber(const QString&) { return 0; }
QString systemDevicePath(int) { return {}; }
int firstFreeNumber() { return 1; }

QString usersPath(const QString& path) { return path; }

bool deviceExists(const QString& path) { return QFileInfo::exists(path); }

bool accessDenied(const QString& path) {
    const QFileInfo info(path);
    return !info.isReadable() || !info.isWritable();
}

QString listedPath(const QSerialPortInfo& info) { return info.systemLocation(); }

} // namespace rte::line
