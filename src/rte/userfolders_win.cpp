// Windows keeps what a user's programs set in the roaming application data,
// which follows the user to every machine of the domain.

#include "userfolders.h"

#include <shlobj.h>
#include <windows.h>

namespace rte {

QString userSettingsFolder() {
    wchar_t* path = nullptr;
    QString folder;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_CREATE, nullptr, &path)))
        folder = QString::fromWCharArray(path);
    CoTaskMemFree(path);
    return folder;
}

} // namespace rte
