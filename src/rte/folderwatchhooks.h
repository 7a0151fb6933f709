#pragma once

// Internal to the engine: how a change of a folder's files (ChangeFolderFiles)
// tells the engine's own watches of that folder (watch.cpp). On Windows a
// watch holds its folder open: the hold follows the folder when it is
// renamed and keeps it from going when it is removed, so the old folder of
// a change would stay beside the new one for as long as the watch lives,
// and the watch would go on watching the old one. A watch therefore lets go
// of the folder while the change puts the new one in its place, and watches
// whatever is there afterwards.

namespace rte {

struct FolderWatchHooks {
    void (*letGo)(const char* folder) = nullptr; // before the new folder is put in place
    void (*resume)() = nullptr;                  // after, whether that worked or not
};
void setFolderWatchHooks(const FolderWatchHooks& hooks);

} // namespace rte
