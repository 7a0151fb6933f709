#include "settings.h"

#include "programname.h"
#include "fileio.h"
#include "fileio_platform.h"
#include "inifile.h"
#include "userfolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>

namespace {

enum { MAX_STORE_BYTES = 64 * 1024 }; // far more than any panel keeps

std::string chosenFile; // empty: the user's own

struct Store {
    std::string file;
    bool loaded = false;
    bool setAside = false; // not a plain small file: neither read nor written
    rte::ini::Values values;
};
Store store;

struct Problem {
    int status = RTE_OK;
    std::string file, reason;
};
Problem problem;
std::string lastTold; // the last line said on standard error

// A path as the system writes its paths, in its encoding for file names.
std::string nativePath(const QString& path) {
    return QFile::encodeName(QDir::toNativeSeparators(path)).toStdString();
}

// The program's own folder of the user's configuration, named as the program
// names itself ("<Title>/<title>.ini", see SetProgramName).
std::string userFile() {
    const QString name = QCoreApplication::applicationName();
    return nativePath(rte::userSettingsFolder() + u'/' + name + u'/' + name.toLower() +
                      QStringLiteral(".ini"));
}

// Notes why the store was skipped, and says it once on standard error.
int skip(int status, const std::string& file, const std::string& what, const std::string& reason) {
    problem = {status, file, reason};
    const std::string name = rte::programFolderName();
    const std::string line = (name.empty() ? "" : name + ": ") +
                             "the settings are not kept: " + file + ": " + what +
                             (reason.empty() ? "" : ": " + reason);
    if (line != lastTold) {
        std::fprintf(stderr, "%s\n", line.c_str());
        std::fflush(stderr);
        lastTold = line;
    }
    return status;
}

// Reads the store's text into *values; a store that is not there is empty.
int readStore(rte::ini::Values* values) {
    std::string text;
    const int status = ReadSmallFile(store.file.c_str(), MAX_STORE_BYTES, &text);
    if (status == RTE_ERR_NO_SUCH_FILE) {
        values->clear();
        return RTE_OK;
    }
    if (status < 0) {
        if (status != RTE_ERR_FILE_IO)
            store.setAside = true;
        return status == RTE_ERR_TOO_LARGE
                   ? skip(status, store.file, "larger than 65536 bytes", "")
                   : skip(status, store.file, "cannot be read", GetFileErrorText());
    }
    *values = rte::ini::read(text);
    return RTE_OK;
}

void load() {
    if (store.loaded)
        return;
    store.loaded = true;
    store.setAside = false;
    store.file = chosenFile.empty() ? userFile() : chosenFile;
    // What a write cut short (the program killed) left beside the file.
    RemoveInterruptedWrites(store.file.c_str());
    if (readStore(&store.values) == RTE_OK)
        problem = {};
}

// Where a write goes: a store that is a link (as a shared configuration
// kept elsewhere often is) is written where it leads.
std::string writtenFile() {
    std::error_code ec;
    if (!std::filesystem::is_symlink(store.file, ec))
        return store.file;
    const std::filesystem::path target = std::filesystem::weakly_canonical(store.file, ec);
    return ec ? store.file : target.string();
}

// Changes the store under its lock: reads it afresh (another program may
// have kept values of its own since), lets change alter the values, and
// writes them back whole, replacing the file in one step.
int rewrite(const std::function<bool(rte::ini::Values*)>& change) {
    load();
    if (store.setAside)
        return problem.status;
    const std::string target = writtenFile();
    const std::string folder = std::filesystem::path(target).parent_path().string();
    if (!folder.empty() && MakeDir(folder.c_str()) < 0)
        return skip(RTE_ERR_FILE_IO, folder, "cannot be made", GetFileErrorText());
    const std::string lockFile = store.file + ".lock";
    rte::fs::Native lock = rte::fs::kNone;
    std::string why;
    if (const int status = rte::fs::tryLock(lockFile.c_str(), &lock, &why); status < 0)
        return status == RTE_ERR_LOCKED ? skip(status, lockFile, "held by another program", "")
                                        : skip(status, lockFile, "cannot be locked", why);
    rte::ini::Values values;
    int status = readStore(&values);
    if (status == RTE_OK && change(&values)) {
        const std::string text = rte::ini::write(values);
        const int file = OpenFile(target.c_str(), VAL_WRITE_ONLY, VAL_TRUNCATE, VAL_BINARY);
        bool written = file > 0 && WriteFile(file, text.data(), static_cast<int>(text.size())) >= 0;
        std::string reason = written ? "" : GetFileErrorText();
        if (file > 0 && CloseFile(file) < 0 && written) {
            written = false;
            reason = GetFileErrorText();
        }
        status = written ? RTE_OK : skip(RTE_ERR_FILE_IO, target, "cannot be written", reason);
    }
    rte::fs::unlock(lockFile.c_str(), lock);
    if (status == RTE_OK) {
        store.values = std::move(values);
        problem = {};
    }
    return status;
}

} // namespace

int GetUserSetting(const char* key, std::string* value) {
    if (!key || !*key || !value)
        return RTE_ERR_BAD_ARGUMENT;
    value->clear();
    load();
    const auto it = store.values.find(key);
    if (it == store.values.end())
        return 0;
    *value = it->second;
    return 1;
}

int GetUserSetting(const char* key, char* buffer, int bufferSize) {
    if (!buffer || bufferSize <= 0)
        return RTE_ERR_BAD_ARGUMENT;
    buffer[0] = '\0';
    std::string value;
    const int found = GetUserSetting(key, &value);
    if (found != 1)
        return found;
    if (value.size() + 1 > static_cast<std::size_t>(bufferSize))
        return RTE_ERR_BUFFER_TOO_SMALL;
    std::memcpy(buffer, value.c_str(), value.size() + 1);
    return 1;
}

int SetUserSetting(const char* key, const char* value) {
    if (!key || !*key || !value)
        return RTE_ERR_BAD_ARGUMENT;
    load();
    const auto it = store.values.find(key);
    if (!store.setAside && it != store.values.end() && it->second == value)
        return RTE_OK; // nothing to write
    return rewrite([&](rte::ini::Values* values) {
        std::string& kept = (*values)[key];
        const bool changed = kept != value;
        kept = value;
        return changed;
    });
}

int RemoveUserSetting(const char* key) {
    if (!key || !*key)
        return RTE_ERR_BAD_ARGUMENT;
    load();
    if (!store.setAside && store.values.count(key) == 0)
        return RTE_OK;
    return rewrite([&](rte::ini::Values* values) { return values->erase(key) > 0; });
}

int GetUserSettingsProblem(std::string* file, std::string* reason) {
    if (file)
        *file = problem.file;
    if (reason)
        *reason = problem.reason;
    return problem.status;
}

int GetDocumentsDir(std::string* folder) {
    if (!folder)
        return RTE_ERR_BAD_ARGUMENT;
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty())
        documents = QDir::homePath();
    *folder = nativePath(documents);
    return RTE_OK;
}

int SetUserSettingsFile(const char* path) {
    store = Store{};
    problem = {};
    lastTold.clear();
    chosenFile = path && *path ? nativePath(QFile::decodeName(path)) : "";
    return RTE_OK;
}
