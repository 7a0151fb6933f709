#include "language.h"

#include "panel/controls.h"
#include "panel/state.h"
#include "rte/settings.h"
#include "rte/text.h"
#include "rte/ui.h"
#include "settings.h"

namespace {

const char kKey[] = "panel/language";
const char kOwnLanguage[] = "zh_CN"; // what the program's texts are written in

enum { CODE_SIZE = 32 };

void showChoice() { SetCtrlVal(panelHandle, PANEL_LANGUAGE, GetLanguage()); }

} // namespace

void RestoreLanguage() {
    SetSourceLanguage(kOwnLanguage);
    char kept[CODE_SIZE] = "";
    // Only a language the ring offers: a value edited by hand, or kept by a
    // later version, falls back to the program's own.
    const bool offered = GetUserSetting(kKey, kept, sizeof kept) == 1 &&
                         SetCtrlVal(panelHandle, PANEL_LANGUAGE, kept) == 0;
    if (!offered || SetLanguage(kept) < 0)
        SetLanguage(kOwnLanguage);
    showChoice();
}

int LanguageCBK(int, int, int event, void*, int, int) {
    if (event != EVENT_COMMIT)
        return 0;
    char chosen[CODE_SIZE] = "";
    if (GetCtrlVal(panelHandle, PANEL_LANGUAGE, chosen, sizeof chosen) < 0)
        return 0;
    if (SetLanguage(chosen) < 0) {
        showChoice();
        MessagePopup(TR("language", "语言"),
                     TR("language", "找不到这个语言的翻译文件（%1），面板仍用原来的语言。"
                                    "请重新安装 Kestrap。")
                         .arg(chosen));
        return 0;
    }
    KeepUserSetting(kKey, chosen);
    return 0;
}
