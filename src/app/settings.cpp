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

enum { VALUE_SIZE = 4096 };

std::string setting(const char* key) {
    char value[VALUE_SIZE];
    return GetUserSetting(key, value, sizeof value) == 1 ? value : "";
}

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
        RemoveUserSetting(kPort);
    else
        SetUserSetting(kPort, device.c_str());
    int baud = 0;
    if (GetCtrlVal(panelHandle, PANEL_PORTSET, &baud) == 0)
        SetUserSetting(kBaud, std::to_string(baud).c_str());
    double period = 0;
    if (GetCtrlVal(panelHandle, PANEL_PERIOD, &period) == 0)
        SetUserSetting(kPeriod, std::to_string(std::lround(period * 1000)).c_str());
    char geometry[VALUE_SIZE];
    if (GetPanelAttribute(panelHandle, ATTR_PANEL_GEOMETRY, geometry, sizeof geometry) == 0)
        SetUserSetting(kGeometry, geometry);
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
            SetUserSetting(key.c_str(), folders[k].c_str());
        else
            RemoveUserSetting(key.c_str());
    }
}
