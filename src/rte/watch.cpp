#include "watch.h"

#include "dispatch.h"
#include "folderwatchhooks.h"
#include "watch_platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QPointer>
#include <QTimer>
#include <map>
#include <memory>

namespace {

// Entries of a folder that are watched one by one, so that a write into a
// file is seen as well as the folder's own changes; a folder holding more is
// still watched as a folder.
enum { MAX_WATCHED_ENTRIES = 256 };
// How long changes are gathered into one call.
enum { GATHER_MS = 50 };

void deliverChange(int handle);

// Owned by the application object, so that whatever is left goes with it.
class FolderWatch : public QObject {
public:
    FolderWatch(int handle, const char* path, FolderChangedCallbackPtr callback, void* data)
        : QObject(QCoreApplication::instance()), handle_(handle),
          folder_(rte::watchPath(
              path, [this] { changed(); }, &anchor_)),
          callback_(callback), data_(data) {
        gather_.setSingleShot(true);
        gather_.setInterval(GATHER_MS);
        connect(&gather_, &QTimer::timeout, this, [this] { report(); });
        connect(&watcher_, &QFileSystemWatcher::directoryChanged, this,
                [this](const QString&) { changed(); });
        connect(&watcher_, &QFileSystemWatcher::fileChanged, this,
                [this](const QString&) { changed(); });
        arm();
    }

private:
    // Watches the folder and its entries when it is there, its nearest
    // existing parent when not. Paths already watched stay; paths that left
    // are dropped by the watcher itself.
    void arm() {
        QStringList wanted;
        const QFileInfo info(folder_);
        if (info.isDir()) {
            wanted << folder_;
            // Only what may be read can be watched; a change to the
            // others still shows in the folder once they are replaced.
            const QDir dir(folder_);
            const QStringList entries = dir.entryList(
                QDir::Files | QDir::Readable | QDir::Hidden | QDir::System, QDir::Name);
            for (int i = 0; i < entries.size() && i < MAX_WATCHED_ENTRIES; ++i)
                wanted << dir.filePath(entries[i]);
        }
        // The parent too, so that the folder's own removal, replacement or
        // creation is seen whatever the system tells about the folder. No
        // further up: a busy folder there (the temporary files' one) would
        // wake the program for nothing.
        const QString parent = QFileInfo(folder_).absolutePath();
        if (parent != folder_ && QFileInfo(parent).isDir())
            wanted << parent;
        const QStringList have = watcher_.files() + watcher_.directories();
        for (const QString& old : have)
            if (!wanted.contains(old))
                watcher_.removePath(old);
        QStringList adding;
        for (const QString& p : wanted)
            if (!have.contains(p))
                adding << p;
        if (!adding.isEmpty())
            watcher_.addPaths(adding);
    }

    // Stops watching the folder and its entries (its parent stays watched).
    void release() {
        const QString inside = folder_ + QLatin1Char('/');
        QStringList held;
        for (const QString& p : watcher_.files() + watcher_.directories())
            if (p == folder_ || p.startsWith(inside))
                held << p;
        if (!held.isEmpty())
            watcher_.removePaths(held);
    }

    void changed() {
        if (!stopped_ && !gather_.isActive())
            gather_.start();
    }

    void report() {
        arm();
        // One call waiting is enough, however long a popup holds it back.
        if (pending_)
            return;
        pending_ = true;
        const int handle = handle_;
        rte::dispatch([handle] { deliverChange(handle); });
    }

public:
    void deliver() {
        pending_ = false;
        callback_(handle_, data_);
    }

    bool watches(const QFileInfo& folder) const { return QFileInfo(folder_) == folder; }
    // Around a change of the folder's files by this program: lets go of the
    // folder, then watches what is there and reports the change.
    void letGo() {
        release();
        heldBack_ = true;
    }
    // Lets go of everything at once: on Windows a watched folder is held
    // open, and another program may remove it the moment this one has
    // moved on.
    void stop() {
        stopped_ = true;
        gather_.stop();
        const QStringList held = watcher_.files() + watcher_.directories();
        if (!held.isEmpty())
            watcher_.removePaths(held);
        anchor_.reset();
    }
    void resume() {
        if (!heldBack_)
            return;
        heldBack_ = false;
        arm();
        changed();
    }

private:
    int handle_;
    std::unique_ptr<QObject> anchor_; // what keeps folder_ naming the same folder
    QString folder_;
    FolderChangedCallbackPtr callback_;
    void* data_;
    QFileSystemWatcher watcher_;
    QTimer gather_;
    bool pending_ = false;
    bool heldBack_ = false;
    bool stopped_ = false;
};

std::map<int, QPointer<FolderWatch>> watches;
int nextHandle = 1;

// Looked up again: the watch may have been stopped while the call waited.
void deliverChange(int handle) {
    auto it = watches.find(handle);
    if (it != watches.end() && it->second)
        it->second->deliver();
}

void letGoOf(const char* folder) {
    const QFileInfo info(QString::fromLocal8Bit(folder));
    for (auto& [handle, watch] : watches)
        if (watch && watch->watches(info))
            watch->letGo();
}

void resumeWatches() {
    for (auto& [handle, watch] : watches)
        if (watch)
            watch->resume();
}

} // namespace

int WatchFolder(const char* path, FolderChangedCallbackPtr callback, void* callbackData) {
    if (!path || !*path || !callback)
        return RTE_ERR_BAD_ARGUMENT;
    if (!QCoreApplication::instance())
        return RTE_ERR_NOT_INITIALIZED;
    rte::setFolderWatchHooks({letGoOf, resumeWatches});
    const int handle = nextHandle++;
    watches[handle] = new FolderWatch(handle, path, callback, callbackData);
    return handle;
}

int StopWatchingFolder(int watch) {
    auto it = watches.find(watch);
    if (it == watches.end())
        return RTE_ERR_BAD_HANDLE;
    // Deleted once the event loop runs again: the call may come from inside
    // this watch's own notification.
    if (it->second) {
        it->second->stop();
        it->second->deleteLater();
    }
    watches.erase(it);
    return RTE_OK;
}
