#include "settings.h"

#include "board/simboard.h"
#include "panel/controls.h"
#include "panel/state.h"
#include "rte/rs232.h"
#include "rte/settings.h"
#include "rte/ui.h"

#include <cmath>
#include <cstdlib>

namespace {

const char kPort[] = "link/port";
const char kBaud[] = "link/baud";
const char kPeriod[] = "run/periodMs"; // whole milliseconds: no decimal point to read per locale
const char kGeometry[] = "window/geometry";
const char kRecent[] = "programs/recent";

std::string setting(const char* key) {
    std::string value;
    GetUserSetting(key, &value);
    return value;
}

// The panel whose operator has been told that the settings are not kept.
int toldPanel = 0;

// Says once a run, on the notice line (which holds nothing up), that what
// is set now will not be there at the next start; the panel works on.
void checkKept(int status) {
    if (status >= 0 || toldPanel == panelHandle)
        return;
    toldPanel = panelHandle;
    std::string file, reason;
    const int why = GetUserSettingsProblem(&file, &reason);
    const Text shownReason = why == RTE_ERR_LOCKED ? TR("settings", "另一个程序正锁着它")
                             : why == RTE_ERR_NOT_REGULAR_FILE ? TR("settings", "它不是普通文件")
                             : why == RTE_ERR_TOO_LARGE ? TR("settings", "它超过了 64 KB")
                                                        : Text::verbatim(reason);
    SetCtrlVal(panelHandle, PANEL_NOTICE,
               TR("settings", "面板的设置无法保存（%1：%2），下次启动时不会恢复这次的设置。")
                   .arg(file)
                   .arg(shownReason));
}

void keep(const char* key, const std::string& value) {
    checkKept(SetUserSetting(key, value.c_str()));
}

void forget(const char* key) { checkKept(RemoveUserSetting(key)); }

// A whole number written in decimal digits only, within limits; false for
// anything else.
bool wholeNumber(const std::string& text, long lowest, long highest, long* value) {
    if (text.empty() || text.size() > 9)
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    const long v = std::strtol(text.c_str(), nullptr, 10);
    if (v < lowest || v > highest)
        return false;
    *value = v;
    return true;
}

std::string recentKey(int k) { return std::string(kRecent) + std::to_string(k + 1); }

} // namespace

void KeepUserSetting(const char* key, const std::string& value) { keep(key, value); }

void RestoreSettings() {
    // The simulated board unless the port used last is still there, so that
    // a new user can try everything without hardware.
    if (SimulatedBoardPort() > 0)
        SetCtrlVal(panelHandle, PANEL_COMPORT, SimulatedBoardPort());
    const std::string device = setting(kPort);
    if (!device.empty()) {
        const int port = FindComPort(device.c_str());
        if (port > 0)
            SetCtrlVal(panelHandle, PANEL_COMPORT, port);
    }
    long baud = 0;
    if (wholeNumber(setting(kBaud), 1, 100000000, &baud))
        SetCtrlVal(panelHandle, PANEL_PORTSET, static_cast<int>(baud)); // only a rate it lists
    long periodMs = 0;
    if (wholeNumber(setting(kPeriod), 1, 100000000, &periodMs))
        SetCtrlVal(panelHandle, PANEL_PERIOD, periodMs / 1000.0); // brought into its range
    const std::string geometry = setting(kGeometry);
    if (!geometry.empty())
        SetPanelAttribute(panelHandle, ATTR_PANEL_GEOMETRY, geometry.c_str());
}

void KeepSettings() {
    int port = 0;
    GetCtrlVal(panelHandle, PANEL_COMPORT, &port);
    const std::string device = ComPortDevice(port);
    if (port == SimulatedBoardPort() || device.empty())
        forget(kPort);
    else
        keep(kPort, device);
    int baud = 0;
    if (GetCtrlVal(panelHandle, PANEL_PORTSET, &baud) == 0)
        keep(kBaud, std::to_string(baud));
    double period = 0;
    if (GetCtrlVal(panelHandle, PANEL_PERIOD, &period) == 0)
        keep(kPeriod, std::to_string(std::lround(period * 1000)));
    char geometry[1024]; // a few dozen characters of base64
    if (GetPanelAttribute(panelHandle, ATTR_PANEL_GEOMETRY, geometry, sizeof geometry) == 0)
        keep(kGeometry, geometry);
}

std::vector<std::string> RecentPrograms() {
    std::vector<std::string> folders;
    for (int k = 0; k < RECENT_PROGRAMS; ++k) {
        const std::string folder = setting(recentKey(k).c_str());
        if (!folder.empty())
            folders.push_back(folder);
    }
    return folders;
}

void RememberProgram(const std::string& folder) {
    std::vector<std::string> folders{folder};
    for (const std::string& f : RecentPrograms())
        if (f != folder && folders.size() < RECENT_PROGRAMS)
            folders.push_back(f);
    for (int k = 0; k < RECENT_PROGRAMS; ++k) {
        const std::string key = recentKey(k);
        if (k < static_cast<int>(folders.size()))
            keep(key.c_str(), folders[k]);
        else
            forget(key.c_str());
    }
}
