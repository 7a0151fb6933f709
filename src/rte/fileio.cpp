#include "fileio.h"

#include <QFile>
#include <QSaveFile>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <system_error>
#ifndef _WIN32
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
    } else {
        auto file = std::make_unique<QFile>(name);
        QIODevice::OpenMode m = QIODevice::ReadOnly;
        if (mode == VAL_READ_ONLY)
            m = QIODevice::ReadOnly | QIODevice::ExistingOnly;
        else
            m = QIODevice::ReadWrite; // never truncates by itself
        if (mode != VAL_READ_ONLY && action == VAL_TRUNCATE)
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
    char c;
    while (e->device->getChar(&c)) {
        any = true;
        if (c == '\n') {
            if (e->text && lastWasStoredCr)
                --stored;
            buffer[stored] = '\0';
            return stored;
        }
        lastWasStoredCr = false;
        if (stored < maxChars) {
            buffer[stored++] = c;
            lastWasStoredCr = c == '\r';
        }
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

int ReadSmallFile(const char* path, int maxBytes, std::string* text) {
    if (!path || !*path || maxBytes < 0 || !text)
        return RTE_ERR_BAD_ARGUMENT;
    text->clear();
    const std::filesystem::path p(path);
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(p, ec);
    if (status.type() == std::filesystem::file_type::not_found)
        return RTE_ERR_NO_FILE;
    if (ec)
        return fail(QString::fromLocal8Bit(ec.message().c_str()));
    // Opening a pipe or a device could wait for its far side: they are
    // turned away before anything is opened.
    if (status.type() != std::filesystem::file_type::regular)
        return RTE_ERR_NOT_A_FILE;
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::ReadOnly | QIODevice::ExistingOnly))
        return fail(file.errorString());
    if (file.size() > maxBytes)
        return RTE_ERR_TOO_LARGE;
    // One byte more than is taken tells a file that grew meanwhile.
    const QByteArray bytes = file.read(static_cast<qint64>(maxBytes) + 1);
    if (file.error() != QFileDevice::NoError)
        return fail(file.errorString());
    if (bytes.size() > maxBytes)
        return RTE_ERR_TOO_LARGE;
    text->assign(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    return static_cast<int>(bytes.size());
}

int MakeDir(const char* path) {
    if (!path || !*path)
        return RTE_ERR_BAD_ARGUMENT;
    const std::filesystem::path p(path);
    std::error_code ec;
    if (std::filesystem::is_directory(p, ec))
        return RTE_OK;
    if (std::filesystem::exists(p, ec))
        return fail(
            QStringLiteral("%1 exists and is not a folder").arg(QString::fromLocal8Bit(path)));
    std::filesystem::create_directories(p, ec);
    if (ec)
        return fail(QString::fromLocal8Bit(ec.message().c_str()));
    return RTE_OK;
}

const char* GetFileErrorText() { return lastError.constData(); }
