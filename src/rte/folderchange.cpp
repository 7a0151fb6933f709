// Changing several files of a folder all at once: the new folder is built
// beside the old one, whole and on the disk, and then takes the old one's
// name in one step. What a killed change leaves is named by its stage, so
// that the next start knows whether to finish it or to undo it.

#include "fileio.h"

#include "fileio_platform.h"
#include "folderwatchhooks.h"

#include <filesystem>
#include <random>
#include <set>
#include <system_error>

namespace {

namespace fs = rte::fs;
namespace stdfs = std::filesystem;

// The folders beside the one changed, "<folder><stage><tag>": being built;
// built whole, about to take the folder's place (or, after a swap, holding
// the old folder); the old folder moved aside, where the system cannot swap
// two names in one step.
const char kBuilding[] = ".new-";
const char kReady[] = ".ready-";
const char kOld[] = ".old-";
constexpr int kTagChars = 6;

std::string randomTag() {
    static const char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<int> pick(0, static_cast<int>(sizeof kAlphabet) - 2);
    std::string s;
    for (int i = 0; i < kTagChars; ++i)
        s += kAlphabet[pick(generator)];
    return s;
}

// The folder changed, its parent and its name. A folder that is a link is
// changed where the link leads, as a write through it would be.
struct Where {
    stdfs::path folder;
    stdfs::path parent;
    std::string base;
    stdfs::path beside(const char* stage, const std::string& tag) const {
        return parent / (base + stage + tag);
    }
};

bool where(const char* folder, Where* w) {
    stdfs::path p = stdfs::path(folder).lexically_normal();
    if (!p.has_filename())
        p = p.parent_path(); // "CODE/"
    std::error_code ec;
    if (stdfs::is_symlink(p, ec)) {
        const stdfs::path target = stdfs::canonical(p, ec);
        if (!ec)
            p = target;
    }
    w->folder = p;
    w->parent = p.has_parent_path() ? p.parent_path() : stdfs::path(".");
    w->base = p.filename().string();
    return !w->base.empty() && w->base != "." && w->base != "..";
}

bool plainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of("/\\") == std::string::npos && name.find('\0') == std::string::npos;
}

int fail(const std::string& why) { return fs::setFileError(RTE_ERR_FILE_IO, why); }

int fail(const stdfs::path& path, const std::error_code& ec) {
    return fail(path.string() + ": " + ec.message());
}

// Writes a new file whole and waits for the disk; it takes the permissions
// of the file it replaces, when there is one.
int writeNew(const stdfs::path& path, const std::string& bytes, const stdfs::path* model,
             std::string* why) {
    fs::Native file = fs::kNone;
    int status = fs::openRegular(path.string().c_str(), true, true, true, &file, why);
    if (status < 0)
        return status;
    if (!bytes.empty())
        status = fs::writeAt(file, 0, bytes.data(), static_cast<int>(bytes.size()), why);
    if (status >= 0)
        status = fs::flush(file, why);
    if (fs::close(file) != RTE_OK && status >= 0) {
        *why = "the file could not be closed";
        status = RTE_ERR_FILE_IO;
    }
    std::error_code ec;
    if (status >= 0 && model)
        stdfs::permissions(path, stdfs::status(*model, ec).permissions(), ec);
    return status < 0 ? status : RTE_OK;
}

// Puts an entry of the old folder into the new one unchanged: the same file
// under a second name where the disk allows it (nothing is read or
// written), otherwise a copy, on the disk before the folder changes.
int carry(const stdfs::path& from, const stdfs::path& to, std::string* why) {
    std::error_code ec;
    stdfs::create_hard_link(from, to, ec);
    if (!ec)
        return RTE_OK;
    const std::error_code linking = ec;
    const stdfs::file_status st = stdfs::symlink_status(from, ec);
    if (stdfs::is_symlink(st)) {
        stdfs::copy_symlink(from, to, ec);
    } else if (stdfs::is_regular_file(st)) {
        if (stdfs::copy_file(from, to, ec)) {
            fs::Native file = fs::kNone;
            if (fs::openRegular(to.string().c_str(), true, false, false, &file, why) < 0)
                return RTE_ERR_FILE_IO;
            const int synced = fs::flush(file, why);
            fs::close(file);
            if (synced < 0)
                return synced;
        }
    } else {
        ec = linking; // a FIFO or a device is carried by a link or not at all
    }
    if (ec) {
        *why = from.string() + ": " + ec.message();
        return RTE_ERR_FILE_IO;
    }
    return RTE_OK;
}

// The leftovers of changes of the folder: the folders beside it with a
// stage's name, that no living program is using.
struct Leftover {
    stdfs::path path;
    const char* stage;
};

std::vector<Leftover> leftovers(const Where& w) {
    std::vector<Leftover> found;
    std::error_code ec;
    stdfs::directory_iterator it(w.parent, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        for (const char* stage : {kBuilding, kReady, kOld}) {
            const std::string prefix = w.base + stage;
            if (name.size() != prefix.size() + kTagChars || name.compare(0, prefix.size(), prefix))
                continue;
            std::error_code kind;
            if (stdfs::is_directory(it->symlink_status(kind)) &&
                !fs::folderInUse(it->path().string().c_str()))
                found.push_back({it->path(), stage});
        }
    }
    return found;
}

// Changes the folder through the new one built at ready (the changes are
// all in it): afterwards the folder holds the new contents, and *aside what
// is to be removed, if anything.
int putInPlace(const Where& w, bool existed, const stdfs::path& ready, const std::string& tag,
               stdfs::path* aside) {
    std::error_code ec;
    if (!existed) {
        stdfs::rename(ready, w.folder, ec);
        return ec ? fail(w.folder, ec) : RTE_OK;
    }
    bool unsupported = false;
    std::string why;
    if (fs::exchange(ready.string().c_str(), w.folder.string().c_str(), &unsupported, &why) ==
        RTE_OK) {
        *aside = ready; // holds the old folder now
        return RTE_OK;
    }
    if (!unsupported)
        return fail(w.folder.string() + ": " + why);
    // Two steps: a start in between finds the new folder whole under its
    // ready name and no folder at all under the folder's own, and finishes.
    const stdfs::path old = w.beside(kOld, tag);
    stdfs::rename(w.folder, old, ec);
    if (ec)
        return fail(w.folder, ec);
    stdfs::rename(ready, w.folder, ec);
    if (ec) {
        const int status = fail(w.folder, ec);
        stdfs::rename(old, w.folder, ec);
        return status;
    }
    *aside = old;
    return RTE_OK;
}

rte::FolderWatchHooks watchHooks;

// The engine's watches of the folder let go of it while alive.
class WatchesLetGo {
public:
    explicit WatchesLetGo(const char* folder) {
        if (watchHooks.letGo)
            watchHooks.letGo(folder);
    }
    ~WatchesLetGo() {
        if (watchHooks.resume)
            watchHooks.resume();
    }
    WatchesLetGo(const WatchesLetGo&) = delete;
    WatchesLetGo& operator=(const WatchesLetGo&) = delete;
};

} // namespace

void rte::setFolderWatchHooks(const FolderWatchHooks& hooks) { watchHooks = hooks; }

int ChangeFolderFiles(const char* folder, const std::vector<FolderFileChange>& changes) {
    Where w;
    if (!folder || !*folder || !where(folder, &w))
        return RTE_ERR_BAD_ARGUMENT;
    std::set<std::string> named;
    for (const FolderFileChange& c : changes)
        if (!plainName(c.name) || !named.insert(c.name).second)
            return RTE_ERR_BAD_ARGUMENT;

    std::error_code ec;
    const stdfs::file_status st = stdfs::status(w.folder, ec);
    const bool existed = stdfs::exists(st);
    if (existed && !stdfs::is_directory(st))
        return fail(w.folder.string() + " exists and is not a folder");
    std::vector<stdfs::path> kept; // the entries that no change names
    std::set<std::string> regular; // those of the changed names that are plain files now
    if (existed) {
        stdfs::directory_iterator it(w.folder, ec), end;
        for (; !ec && it != end; it.increment(ec)) {
            const std::string name = it->path().filename().string();
            std::error_code kind;
            const stdfs::file_status entry = it->symlink_status(kind);
            if (stdfs::is_directory(entry))
                return fail(it->path().string() +
                            " is a folder, which a change of the folder's files cannot carry");
            if (!named.count(name))
                kept.push_back(it->path());
            else if (stdfs::is_regular_file(entry))
                regular.insert(name);
        }
        if (ec)
            return fail(w.folder, ec);
    }

    // The new folder, held from the moment it is made.
    std::string tag;
    stdfs::path building;
    for (int attempt = 0; attempt < 100 && tag.empty(); ++attempt) {
        const std::string t = randomTag();
        if (stdfs::create_directory(w.beside(kBuilding, t), ec))
            tag = t;
        else if (ec)
            return fail(w.beside(kBuilding, t), ec);
    }
    if (tag.empty())
        return fail(w.folder.string() + ": no free name beside it");
    building = w.beside(kBuilding, tag);
    fs::Native lock = fs::kNone;
    std::string why;
    int status = fs::lockFolder(building.string().c_str(), &lock, &why);
    if (status < 0) {
        stdfs::remove_all(building, ec);
        return fail(building.string() + ": " + why);
    }
    if (existed)
        stdfs::permissions(building, st.permissions(), ec);

    for (const stdfs::path& entry : kept)
        if (status >= 0)
            status = carry(entry, building / entry.filename(), &why);
    for (const FolderFileChange& c : changes) {
        if (c.remove || status < 0)
            continue;
        const stdfs::path model = w.folder / c.name;
        status =
            writeNew(building / c.name, c.bytes, regular.count(c.name) ? &model : nullptr, &why);
        if (status < 0)
            why = (w.folder / c.name).string() + ": " + why;
    }
    if (status >= 0)
        status = fs::syncFolder(building.string().c_str(), &why);
    // Whole and on the disk: named so from now on.
    const stdfs::path ready = w.beside(kReady, tag);
    if (status >= 0) {
        stdfs::rename(building, ready, ec);
        if (ec) {
            why = ready.string() + ": " + ec.message();
            status = RTE_ERR_FILE_IO;
        } else {
            building = ready;
            status = fs::syncFolder(w.parent.string().c_str(), &why);
        }
    }
    if (status < 0) {
        stdfs::remove_all(building, ec);
        fs::unlockFolder(lock);
        return fail(why);
    }
    {
        const WatchesLetGo letGo(folder);
        stdfs::path aside;
        status = putInPlace(w, existed, ready, tag, &aside);
        if (status < 0) {
            why = GetFileErrorText();
            stdfs::remove_all(building, ec);
            fs::unlockFolder(lock);
            return fail(why);
        }
        fs::syncFolder(w.parent.string().c_str(), &why);
        if (!aside.empty())
            stdfs::remove_all(aside, ec); // what is left, a start removes
    }
    fs::unlockFolder(lock);
    return RTE_OK;
}

int RecoverFolderChange(const char* folder) {
    Where w;
    if (!folder || !*folder || !where(folder, &w))
        return RTE_ERR_BAD_ARGUMENT;
    std::vector<Leftover> found = leftovers(w);
    if (found.empty())
        return 0;
    int dealt = 0;
    std::error_code ec;
    if (!stdfs::exists(stdfs::symlink_status(w.folder, ec))) {
        // Killed between moving the old folder aside and putting the new
        // one in its place: the new one, whole, takes it; failing that (never
        // by this program's own order of steps), the old one goes back.
        for (const char* stage : {kReady, kOld}) {
            for (auto it = found.begin(); it != found.end(); ++it) {
                if (it->stage != stage)
                    continue;
                stdfs::rename(it->path, w.folder, ec);
                if (!ec) {
                    ++dealt;
                    found.erase(it);
                }
                break;
            }
            if (dealt)
                break;
        }
    }
    // Everything else is either not finished or no longer needed.
    for (const Leftover& l : found)
        if (stdfs::remove_all(l.path, ec) != static_cast<std::uintmax_t>(-1))
            ++dealt;
    std::string why;
    fs::syncFolder(w.parent.string().c_str(), &why);
    return dealt;
}
