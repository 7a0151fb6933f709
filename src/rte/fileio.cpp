/*
 * Reads and writes files through handles, on top of the platform calls in rte::fs, and answers
 * questions about paths and folders. OpenFile puts an entry in a table, WriteFile and ReadLine
 * find it by handle and move the position kept in it, and CloseFile takes it out. A file opened
 * write-only with truncation is written to a temporary file, which only CloseFile puts in place,
 * and only if no write failed. Table and error text are shared without a lock, so calls must not
 * overlap across threads.
 */
#include "fileio.h"

#include "fileio_platform.h"
#include "utf8.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>

namespace {

namespace fs = rte::fs;

struct OpenFileEntry {
    fs::Native file = fs::kNone;
    bool replacing = false; // written to a temporary file, put in place at close
    fs::Replacement replacement;
    bool writeFailed = false; // a replacement that must not reach the disk
    bool text = false;
    // Starts at 0 for every open and serves reads and writes alike, so a first write to a file
    // opened as it is goes over its beginning.
    std::int64_t position = 0;
    bool insideLongLine = false; // the last line read was cut: its rest comes first
};

// A map's elements stay where they are while others come and go, so a pointer from entry() holds
// until its own handle is closed.
std::map<int, OpenFileEntry> files;
int nextHandle = 1;
// Success does not clear it, and plain argument or handle errors leave it alone, so it tells
// something only right after a failure that set it.
std::string lastError;

int fail(int status, const std::string& why) {
    lastError = why;
    return status;
}

OpenFileEntry* entry(int handle) {
    auto it = files.find(handle);
    return it == files.end() ? nullptr : &it->second;
}

// Moves past the line feed that ends a line that was cut, a block at a time.
int skipRestOfLine(OpenFileEntry& e) {
    char block[512];
    std::string why;
    for (;;) {
        const int n = fs::readAt(e.file, e.position, block, sizeof block, &why);
        if (n < 0)
            return fail(n, why);
        if (n == 0)
            return RTE_OK;
        if (const void* lf = std::memchr(block, '\n', static_cast<std::size_t>(n))) {
            // With the position at 100 and the line feed at index 20 of the block, the next line
            // starts at 121.
            e.position += static_cast<const char*>(lf) - block + 1;
            return RTE_OK;
        }
        e.position += n;
    }
}

} // namespace

int rte::fs::setFileError(int status, const std::string& why) { return fail(status, why); }

int OpenFile(const char* path, int mode, int action, int type) {
    if (!path || !*path)
        return RTE_ERR_BAD_ARGUMENT;
    if (action == VAL_APPEND || action < VAL_TRUNCATE || action > VAL_OPEN_AS_IS ||
        mode < VAL_READ_WRITE || mode > VAL_WRITE_ONLY)
        return RTE_ERR_BAD_ARGUMENT;
    OpenFileEntry e;
    e.text = type == VAL_ASCII;
    std::string why;
    int status;
    if (mode == VAL_WRITE_ONLY && action == VAL_TRUNCATE) {
        status = fs::beginReplace(path, &e.replacement, &why);
        e.file = e.replacement.file;
        e.replacing = true;
    } else {
        // A read-only open with VAL_TRUNCATE is accepted but does not ask for the file to be
        // emptied.
        const bool write = mode != VAL_READ_ONLY;
        status =
            fs::openRegular(path, write, write, write && action == VAL_TRUNCATE, &e.file, &why);
    }
    if (status < 0)
        return fail(status, why);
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
    // Once a write to a replacement has failed, later ones are refused without touching lastError,
    // and CloseFile will not put the file in place.
    if (e->writeFailed)
        return RTE_ERR_FILE_IO;
    std::string why;
    const int n = fs::writeAt(e->file, e->position, buffer, count, &why);
    if (n < 0) {
        // Only a replacement is marked; a file written in place keeps its position and can be
        // written again.
        e->writeFailed = e->replacing;
        return fail(n, why);
    }
    e->position += n;
    return n;
}

int ReadLine(int handle, char* buffer, int maxChars) {
    OpenFileEntry* e = entry(handle);
    if (!e)
        return RTE_ERR_BAD_HANDLE;
    if (!buffer || maxChars < 0)
        return RTE_ERR_BAD_ARGUMENT;
    buffer[0] = '\0';
    if (e->insideLongLine) {
        e->insideLongLine = false;
        if (const int st = skipRestOfLine(*e); st < 0)
            return st;
    }
    // The line's bytes and one more, read straight into the caller's buffer,
    // which holds maxChars + 1.
    const int want = maxChars < INT_MAX ? maxChars + 1 : maxChars;
    std::string why;
    const int n = fs::readAt(e->file, e->position, buffer, want, &why);
    if (n < 0) {
        buffer[0] = '\0';
        return fail(n, why);
    }
    // An empty line returns 0, so the end of the file needs a status of its own.
    if (n == 0)
        return RTE_ERR_EOF;
    int stored;
    if (const void* lf = std::memchr(buffer, '\n', static_cast<std::size_t>(n))) {
        stored = static_cast<int>(static_cast<const char*>(lf) - buffer);
        // Moved before a carriage return is taken off the length: "abc" with CR and LF returns 3
        // but moves the position by 5.
        e->position += stored + 1;
        if (e->text && stored > 0 && buffer[stored - 1] == '\r')
            --stored;
    } else {
        // Either the file's last line or one that is too long. With maxChars 4 and the line
        // "abcdefg", five bytes come in, "abcd" is kept and the position moves to 5; the next call
        // skips "fg" and the line feed, to 8.
        stored = n < maxChars ? n : maxChars;
        e->position += n;
        e->insideLongLine = n > maxChars;
    }
    // What was read past the line is not left in the caller's buffer.
    std::memset(buffer + stored, 0, static_cast<std::size_t>(n - stored));
    // Nothing was cleared above in this case, so the end mark is still missing. Here n is at most
    // maxChars, which keeps the index inside the buffer.
    if (stored == n)
        buffer[stored] = '\0';
    return stored;
}

FileStamp GetFileStamp(int handle) {
    const OpenFileEntry* e = entry(handle);
    return e && !e->replacing ? fs::stampOf(e->file) : FileStamp{};
}

bool FileUnchangedSince(const char* path, const FileStamp& stamp) {
    return path && *path && stamp.trusted && fs::stillStamped(path, stamp);
}

int CloseFile(int handle) {
    auto it = files.find(handle);
    if (it == files.end())
        return RTE_ERR_BAD_HANDLE;
    // Taken out of the table before anything can fail: the handle is gone whatever the result, and
    // a failed close cannot be repeated.
    OpenFileEntry e = std::move(it->second);
    files.erase(it);
    if (e.replacing) {
        if (e.writeFailed) {
            fs::abandonReplace(&e.replacement);
            return RTE_ERR_FILE_IO; // the write's reason stands
        }
        std::string why;
        // The new content takes its place here, so a caller has to look at CloseFile's status even
        // when every write succeeded.
        const int status = fs::commitReplace(&e.replacement, &why);
        return status < 0 ? fail(status, why) : RTE_OK;
    }
    return fs::close(e.file) == RTE_OK ? RTE_OK
                                       : fail(RTE_ERR_FILE_IO, "the file could not be closed");
}

int ReadSmallFile(const char* path, int maxBytes, std::string* text) {
    if (!path || !*path || maxBytes < 0 || !text)
        return RTE_ERR_BAD_ARGUMENT;
    text->clear();
    const int handle = OpenFile(path, VAL_READ_ONLY, VAL_OPEN_AS_IS, VAL_BINARY);
    if (handle < 0)
        return handle;
    OpenFileEntry* e = entry(handle);
    // One byte more than is taken tells a longer file, however long it is.
    std::string bytes(static_cast<std::size_t>(maxBytes) + 1, '\0');
    std::size_t got = 0;
    int status = 0;
    std::string why;
    // A read may bring fewer bytes than asked for, so this goes on until the end of the file or a
    // full buffer.
    while (got < bytes.size()) {
        const int n = fs::readAt(e->file, static_cast<std::int64_t>(got), &bytes[got],
                                 static_cast<int>(bytes.size() - got), &why);
        if (n < 0) {
            status = fail(n, why);
            break;
        }
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    CloseFile(handle);
    if (status < 0)
        return status;
    // With maxBytes 10, a file of 10 bytes passes; a longer one fills all 11 and is refused, with
    // text left empty.
    if (got > static_cast<std::size_t>(maxBytes))
        return RTE_ERR_TOO_LARGE;
    text->assign(bytes, 0, got);
    return static_cast<int>(got);
}

int MakeDir(const char* path) {
    if (!path || !*path)
        return RTE_ERR_BAD_ARGUMENT;
    const std::filesystem::path p(path);
    std::error_code ec;
    if (std::filesystem::is_directory(p, ec))
        return RTE_OK;
    if (std::filesystem::exists(p, ec))
        return fail(RTE_ERR_FILE_IO, std::string(path) + " exists and is not a folder");
    // Makes the missing parent folders too.
    std::filesystem::create_directories(p, ec);
    if (ec)
        return fail(RTE_ERR_FILE_IO, ec.message());
    return RTE_OK;
}

int RemoveInterruptedWrites(const char* path) {
    if (!path || !*path)
        return RTE_ERR_BAD_ARGUMENT;
    return fs::removeInterruptedReplacements(path);
}

// The pointer leads into lastError, which a later failure overwrites, so a caller that keeps the
// text must copy it.
const char* GetFileErrorText() { return lastError.c_str(); }

int GetFileKind(const char* path) {
    if (!path || !*path)
        return RTE_ERR_BAD_ARGUMENT;
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(path, ec);
    // Has to come before the switch: the type is then none, which would be answered as
    // FILE_KIND_NONE although the path may exist.
    if (ec == std::errc::filename_too_long)
        return fs::kindOfLongPath(path);
    switch (status.type()) {
    case std::filesystem::file_type::regular: return FILE_KIND_REGULAR;
    case std::filesystem::file_type::directory: return FILE_KIND_FOLDER;
    case std::filesystem::file_type::not_found:
    case std::filesystem::file_type::none: return FILE_KIND_NONE;
    default: return FILE_KIND_OTHER;
    }
}

int SetDir(const char* path) {
    if (!path || !*path)
        return RTE_ERR_BAD_ARGUMENT;
    std::error_code ec;
    // Changes the folder of the whole process, so relative paths used afterwards start from the
    // new one.
    std::filesystem::current_path(path, ec);
    if (ec == std::errc::filename_too_long) {
        std::string why;
        return fs::enterLongPath(path, &why) < 0 ? fail(RTE_ERR_FILE_IO, why) : RTE_OK;
    }
    return ec ? fail(RTE_ERR_FILE_IO, ec.message()) : RTE_OK;
}

int GetDir(std::string* folder) {
    if (!folder)
        return RTE_ERR_BAD_ARGUMENT;
    std::error_code ec;
    *folder = std::filesystem::current_path(ec).string();
    if (ec) {
        folder->clear();
        return fail(RTE_ERR_FILE_IO, ec.message());
    }
    return RTE_OK;
}

int GetDir(char* buffer, int bufferSize) {
    if (!buffer || bufferSize <= 0)
        return RTE_ERR_BAD_ARGUMENT;
    std::string here;
    if (const int status = GetDir(&here); status < 0)
        return status;
    // The end mark counts: "/tmp" needs a bufferSize of 5. When it does not fit, the buffer is
    // left untouched.
    if (here.size() + 1 > static_cast<std::size_t>(bufferSize))
        return RTE_ERR_BUFFER_TOO_SMALL;
    std::memcpy(buffer, here.c_str(), here.size() + 1);
    return RTE_OK;
}

int FilePathToUtf8(const char* path, std::string* text) {
    if (!path || !text)
        return RTE_ERR_BAD_ARGUMENT;
    try {
        *text = rte::shownAsUtf8(std::filesystem::path(path).u8string());
    } catch (const std::exception&) {
        *text = rte::shownAsUtf8(path); // no conversion to be had: shown as it stands
    }
    return RTE_OK;
}

int FilePathToUtf8(const char* path, char* buffer, int bufferSize) {
    if (!path || !buffer || bufferSize <= 0)
        return RTE_ERR_BAD_ARGUMENT;
    std::string text;
    FilePathToUtf8(path, &text);
    // The converted text's length counts, which can differ from the path's. A text that does not
    // fit is refused whole, so no character is cut in half.
    if (text.size() + 1 > static_cast<std::size_t>(bufferSize))
        return RTE_ERR_BUFFER_TOO_SMALL;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return RTE_OK;
}

int IsRootDir(const char* path) {
    if (!path || !*path)
        return RTE_ERR_BAD_ARGUMENT;
    std::error_code ec;
    // Works on the path's text without following links: "/usr/.." becomes "/", with nothing after
    // the root, and gives 1; "/usr" keeps "usr" and gives 0.
    const std::filesystem::path p = std::filesystem::absolute(path, ec).lexically_normal();
    return !ec && !p.has_relative_path() ? 1 : 0;
}

int CheckDirWritable(const char* path) {
    if (!path || !*path)
        return RTE_ERR_BAD_ARGUMENT;
    std::string why;
    const int status = fs::checkWritableFolder(path, &why);
    return status < 0 ? fail(status, why) : RTE_OK;
}
