#include "fileio.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <system_error>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

struct OpenFileEntry {
    std::unique_ptr<QFileDevice> device;
    bool replacing = false; // a QSaveFile, written to disk at close
    bool text = false;
};

std::map<int, OpenFileEntry> files;
int nextHandle = 1;
QByteArray lastError;

int fail(const QString& why) {
    lastError = why.toUtf8();
    return RTE_ERR_FILE_IO;
}

// After a failed write a replacement must not reach the disk: QSaveFile
// commits whatever it holds unless told otherwise.
void abandon(OpenFileEntry& e) {
    if (e.replacing)
        static_cast<QSaveFile*>(e.device.get())->cancelWriting();
}

OpenFileEntry* entry(int handle) {
    auto it = files.find(handle);
    return it == files.end() ? nullptr : &it->second;
}

int failNotRegular() {
    lastError = QByteArrayLiteral("not a regular file");
    return RTE_ERR_NOT_REGULAR_FILE;
}

// Opens an existing regular file for reading. A FIFO would hold open() until
// a writer came, a device may act on being opened (a serial adapter resets
// its board): the kind is looked at first, without opening, and again on what
// was opened, in case the path changed in between.
int openForReading(const char* path, QFile& file) {
#ifndef _WIN32
    struct stat st {};
    if (::stat(path, &st) != 0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    if (!S_ISREG(st.st_mode))
        return failNotRegular();
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return failNotRegular();
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return fail(file.errorString());
    }
    return RTE_OK;
#else
    file.setFileName(QString::fromLocal8Bit(path));
    const QFileInfo info(file.fileName());
    if (info.exists() && !info.isFile())
        return failNotRegular();
    if (!file.open(QIODevice::ReadOnly | QIODevice::ExistingOnly))
        return fail(file.errorString());
    return RTE_OK;
#endif
}

int copyOut(const QString& text, char* buffer, int bufferSize) {
    if (!buffer || bufferSize <= 0)
        return RTE_ERR_BAD_ARGUMENT;
    const QByteArray bytes = text.toLocal8Bit();
    if (bytes.size() + 1 > bufferSize)
        return RTE_ERR_BUFFER_TOO_SMALL;
    std::memcpy(buffer, bytes.constData(), static_cast<std::size_t>(bytes.size()) + 1);
    return RTE_OK;
}

} // namespace

int OpenFile(const char* path, int mode, int action, int type) {
    if (!path || !*path)
        return RTE_ERR_BAD_ARGUMENT;
    if (action == VAL_APPEND || action < VAL_TRUNCATE || action > VAL_OPEN_AS_IS ||
        mode < VAL_READ_WRITE || mode > VAL_WRITE_ONLY)
        return RTE_ERR_BAD_ARGUMENT;
    const QString name = QString::fromLocal8Bit(path);
    OpenFileEntry e;
    e.text = type == VAL_ASCII;
    if (mode == VAL_WRITE_ONLY && action == VAL_TRUNCATE) {
        auto save = std::make_unique<QSaveFile>(name);
        if (!save->open(QIODevice::WriteOnly)) {
#ifndef _WIN32
            // A file that exists but may not be written gets words of
            // QSaveFile's own; the system's say why (a read-only disk, no
            // permission).
            if (::access(path, W_OK) != 0 && errno != ENOENT)
                return fail(QString::fromLocal8Bit(std::strerror(errno)));
#endif
            return fail(save->errorString());
        }
        e.device = std::move(save);
        e.replacing = true;
    } else if (mode == VAL_READ_ONLY) {
        auto file = std::make_unique<QFile>();
        if (const int status = openForReading(path, *file); status < 0)
            return status;
        e.device = std::move(file);
    } else {
        auto file = std::make_unique<QFile>(name);
        QIODevice::OpenMode m = QIODevice::ReadWrite; // never truncates by itself
        if (action == VAL_TRUNCATE)
            m |= QIODevice::Truncate;
        if (!file->open(m))
            return fail(file->errorString());
        e.device = std::move(file);
    }
    const int handle = nextHandle++;
    files[handle] = std::move(e);
    return handle;
}

int WriteFile(int handle, const char* buffer, int count) {
    OpenFileEntry* e = entry(handle);
    if (!e)
        return RTE_ERR_BAD_HANDLE;
    if (count < 0 || (!buffer && count > 0))
        return RTE_ERR_BAD_ARGUMENT;
    if (count == 0)
        return 0;
    const qint64 n = e->device->write(buffer, count);
    if (n != count) {
        const int status = fail(e->device->errorString());
        abandon(*e);
        return status;
    }
    return count;
}

int ReadLine(int handle, char* buffer, int maxChars) {
    OpenFileEntry* e = entry(handle);
    if (!e)
        return RTE_ERR_BAD_HANDLE;
    if (!buffer || maxChars < 0)
        return RTE_ERR_BAD_ARGUMENT;
    int stored = 0;
    bool any = false;
    bool lastWasStoredCr = false;
    for (;;) {
        if (stored == maxChars) {
            // Full: only a line end right here belongs to this line.
            char next[2];
            const qint64 n = e->device->peek(next, 2);
            any = any || n > 0;
            if (n >= 1 && next[0] == '\n') {
                e->device->skip(1);
                if (e->text && lastWasStoredCr)
                    --stored;
            } else if (e->text && n == 2 && next[0] == '\r' && next[1] == '\n') {
                e->device->skip(2);
            }
            break;
        }
        char c;
        if (!e->device->getChar(&c))
            break;
        any = true;
        if (c == '\n') {
            if (e->text && lastWasStoredCr)
                --stored;
            buffer[stored] = '\0';
            return stored;
        }
        buffer[stored++] = c;
        lastWasStoredCr = c == '\r';
    }
    buffer[stored] = '\0';
    if (e->device->error() != QFileDevice::NoError && !e->device->atEnd())
        return fail(e->device->errorString());
    return any ? stored : RTE_ERR_EOF;
}

int CloseFile(int handle) {
    auto it = files.find(handle);
    if (it == files.end())
        return RTE_ERR_BAD_HANDLE;
    OpenFileEntry e = std::move(it->second);
    files.erase(it);
    if (e.replacing) {
        auto* save = static_cast<QSaveFile*>(e.device.get());
        // QSaveFile's commit ignores a buffer flush that wrote only part of
        // the data (a full disk, a file size limit) and would put the
        // truncated file in place: flush first, and give up on failure.
        errno = 0;
        if (!save->flush()) {
            // A partial write leaves Qt without a reason; the system's is in errno.
            const int code = errno;
            const int status =
                fail(code ? QString::fromLocal8Bit(std::strerror(code)) : save->errorString());
            save->cancelWriting();
            save->commit();
            return status;
        }
        if (!save->commit())
            return fail(save->errorString());
        return RTE_OK;
    }
    e.device->close();
    return RTE_OK;
}

int MakeDir(const char* path) {
    if (!path || !*path)
        return RTE_ERR_BAD_ARGUMENT;
    const std::filesystem::path p(path);
    std::error_code ec;
    if (std::filesystem::is_directory(p, ec))
        return RTE_OK;
    // What the system says when asked to make a folder where a file stands.
    if (std::filesystem::exists(p, ec))
        return fail(QString::fromLocal8Bit(std::strerror(EEXIST)));
    std::filesystem::create_directories(p, ec);
    if (ec)
        return fail(QString::fromLocal8Bit(ec.message().c_str()));
    return RTE_OK;
}

const char* GetFileErrorText() { return lastError.constData(); }

int GetFileKind(const char* path) {
    if (!path || !*path)
        return RTE_ERR_BAD_ARGUMENT;
#ifndef _WIN32
    struct stat st {};
    if (::stat(path, &st) != 0)
        return FILE_KIND_NONE;
    if (S_ISREG(st.st_mode))
        return FILE_KIND_REGULAR;
    return S_ISDIR(st.st_mode) ? FILE_KIND_FOLDER : FILE_KIND_OTHER;
#else
    const QFileInfo info(QString::fromLocal8Bit(path));
    if (!info.exists())
        return FILE_KIND_NONE;
    if (info.isDir())
        return FILE_KIND_FOLDER;
    return info.isFile() ? FILE_KIND_REGULAR : FILE_KIND_OTHER;
#endif
}

int SetDir(const char* path) {
    if (!path || !*path)
        return RTE_ERR_BAD_ARGUMENT;
#ifndef _WIN32
    // The system's own reason (no such folder, no permission to enter it).
    if (::chdir(path) != 0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    return RTE_OK;
#else
    if (!QDir::setCurrent(QString::fromLocal8Bit(path)))
        return fail(QStringLiteral("the folder cannot be entered"));
    return RTE_OK;
#endif
}

int GetDir(char* buffer, int bufferSize) {
    return copyOut(QDir::toNativeSeparators(QDir::currentPath()), buffer, bufferSize);
}

int IsRootDir(const char* path) {
    if (!path || !*path)
        return RTE_ERR_BAD_ARGUMENT;
    return QDir(QString::fromLocal8Bit(path)).isRoot() ? 1 : 0;
}

int CheckDirWritable(const char* path) {
    if (!path || !*path)
        return RTE_ERR_BAD_ARGUMENT;
#ifndef _WIN32
    // access() asks the system itself, so a read-only disk says so too.
    if (::access(path, W_OK | X_OK) != 0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    return RTE_OK;
#else
    const QFileInfo info(QString::fromLocal8Bit(path));
    if (!info.isDir() || !info.isWritable())
        return fail(QStringLiteral("Permission denied"));
    return RTE_OK;
#endif
}

int GetDocumentsDir(char* buffer, int bufferSize) {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return copyOut(QDir::toNativeSeparators(documents.isEmpty() ? QDir::homePath() : documents),
                   buffer, bufferSize);
}
