#pragma once

// Watching a folder for changes made by anyone, this program or another,
// with the system's own notifications (nothing polls).

#include "status.h"

using FolderChangedCallbackPtr = void (*)(int watch, void* callbackData);

// Watches the folder path (taken in the working folder as it is now, so a
// later change of the working folder does not move it): the callback is
// called on the user-interface thread, never inside another callback, soon
// after an entry of the folder is created, removed, renamed or written to,
// and after the folder above it is itself renamed, moved or removed. Changes
// that come close together give one call. A folder that does not exist yet
// is watched for from its parent, and one that is removed or replaced is
// followed, as long as its parent is there. Where the system allows it (on
// Linux) the parent is followed by what it is, not by its path: renamed or
// moved, its folder is still the one watched, and names on the way to it
// may be any bytes, and of any length; only the folder's own name must be
// text (UTF-8).
// Returns a handle (> 0), or a negative status; where the system cannot watch
// (no notifications left, say) the handle is valid and simply never calls.
int WatchFolder(const char* path, FolderChangedCallbackPtr callback, void* callbackData);

// Stops a watch: its callback is not called again. RTE_ERR_BAD_HANDLE for a
// handle that is not watching.
int StopWatchingFolder(int watch);
