#include "motionsettings.h"

#include "control/travel.h"
#include "motion/settings.h"
#include "motion/settingsfile.h"
#include "panel/controls.h"
#include "panel/state.h"
#include "playback/steplist.h"
#include "rte/fileio.h"
#include "rte/ui.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

const Text kTitle = TR("settings", "运动设置");

int settingsPanel = 0;

bool same(const MotionSettings& a, const MotionSettings& b) {
    return a.speed == b.speed && std::equal(a.lowest, a.lowest + CHANNEL_COUNT, b.lowest) &&
           std::equal(a.highest, a.highest + CHANNEL_COUNT, b.highest);
}

// The step list marks the steps that break the limits: read again when they
// change.
void putInForce(const MotionSettings& s) {
    const bool changed = !same(s, Motion);
    Motion = s;
    ShowTravelLimits();
    if (changed)
        ShowStepReadings();
}

} // namespace

int SettingsPanel() { return settingsPanel; }

void LoadMotionSettings() {
    // What a save of the settings cut short (the program killed) left beside
    // the file.
    RemoveInterruptedWrites(kMotionSettingsFile);
    const MotionSettingsRead read = ReadMotionSettingsFile();
    putInForce(read.settings);
    if (const Text message = MotionSettingsMessage(read); !message.empty())
        MessagePopup(kTitle, message);
}

int SettingsCBK(int, int, int event, void*, int, int) {
    if (event != EVENT_COMMIT)
        return 0;
    if (settingsPanel <= 0) {
        settingsPanel = LoadPanel(0, "Settings.uir", SETTINGS_PANEL);
        if (settingsPanel <= 0) {
            settingsPanel = 0;
            MessagePopup(kTitle, TR("settings", "无法打开设置窗口：%1").arg(LoadErrorText()));
            return 0;
        }
    }
    SetCtrlVal(settingsPanel, SETTINGS_SPEED, Motion.speed);
    for (const Channel& ch : kChannels) {
        SetCtrlVal(settingsPanel, SETTINGS_LOW0 + ch.channel, Motion.lowest[ch.channel]);
        SetCtrlVal(settingsPanel, SETTINGS_HIGH0 + ch.channel, Motion.highest[ch.channel]);
    }
    SetCtrlVal(settingsPanel, SETTINGS_FILE, TR("settings", "保存在 %1").arg(MotionSettingsPath()));
    InstallPopup(settingsPanel);
    return 0;
}

int SettingsOkCBK(int, int, int event, void*, int, int) {
    if (event != EVENT_COMMIT)
        return 0;
    // The dialog was up while a run started (GO pressed through a screen
    // reader, say): the run keeps the settings it started with, and what
    // the operator set here stays in the dialog for later.
    int running = 0;
    GetCtrlVal(panelHandle, PANEL_GOLED, &running);
    if (running) {
        MessagePopup(kTitle,
                     TR("settings", "自动运行中不能改变运动设置。请先按 STOP，再按“确定”。"));
        return 0;
    }
    MotionSettings s;
    GetCtrlVal(settingsPanel, SETTINGS_SPEED, &s.speed);
    for (const Channel& ch : kChannels) {
        GetCtrlVal(settingsPanel, SETTINGS_LOW0 + ch.channel, &s.lowest[ch.channel]);
        GetCtrlVal(settingsPanel, SETTINGS_HIGH0 + ch.channel, &s.highest[ch.channel]);
        if (s.lowest[ch.channel] > s.highest[ch.channel]) {
            MessagePopup(kTitle,
                         TR("settings", "通道 %1 的最低角度大于最高角度，请改正后再按“确定”。")
                             .arg(ch.channel));
            return 0;
        }
    }
    // Whatever else the file holds is kept: it is read again, just before
    // it is replaced.
    std::string old;
    Text why;
    if (!ReadMotionSettingsText(&old, &why)) {
        MessagePopup(kTitle,
                     TR("settings", "无法保存设置：设置文件 %1 无法读取（%2），没有改动它。")
                         .arg(MotionSettingsPath())
                         .arg(why));
        return 0;
    }
    const std::string text = WriteMotionSettings(old, s);
    const int file = OpenFile(kMotionSettingsFile, VAL_WRITE_ONLY, VAL_TRUNCATE, VAL_BINARY);
    bool written = file > 0 && WriteFile(file, text.data(), static_cast<int>(text.size())) >= 0;
    std::string reason = written || file <= 0 ? "" : GetFileErrorText();
    if (file > 0 && CloseFile(file) < 0 && written) {
        written = false;
        reason = GetFileErrorText();
    }
    if (file <= 0)
        reason = GetFileErrorText();
    if (!written) {
        MessagePopup(kTitle, TR("settings", "无法保存设置文件 %1：%2\n设置没有改变。")
                                 .arg(MotionSettingsPath())
                                 .arg(reason));
        return 0;
    }
    putInForce(s);
    RemovePopup(settingsPanel);
    return 0;
}

int SettingsCancelCBK(int, int, int event, void*, int, int) {
    if (event == EVENT_COMMIT)
        RemovePopup(settingsPanel);
    return 0;
}
