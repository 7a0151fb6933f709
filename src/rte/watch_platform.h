#pragma once

// Internal to the engine: the path by which the toolkit's watcher follows a
// folder, one file per platform (watch_linux.cpp, watch_other.cpp).

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

namespace rte {

// The path, as the toolkit's watcher takes it, of the folder at path (the
// system's encoding for file names, relative to the working folder or
// absolute). Where the system allows it, the folder above it is held open
// meanwhile and the path goes through it: the watch then follows that
// folder wherever it is moved or renamed, and names on the way that are not
// text (or make a path too long for the system) do not matter; only the
// folder's own name must be text. *anchor is what holds it (null where
// nothing does); it calls moved when the folder above is itself renamed,
// moved or removed, which the toolkit's watcher does not tell.
QString watchPath(const char* path, const std::function<void()>& moved,
                  std::unique_ptr<QObject>* anchor);

} // namespace rte
