#include "startup.h"

#include "rte/ui.h"

#include <cstdio>

int main(int, char* argv[]) {
    SetProgramName("kestrap", "Kestrap");
    if (InitCVIRTEEx(nullptr, argv, nullptr) == 0) {
        // The toolkit's own advice (to reinstall) would be wrong here.
        std::fprintf(stderr,
                     "kestrap: no display was found (%s): start the panel from a desktop "
                     "session, or set DISPLAY to a running X display (for example "
                     "DISPLAY=:0 kestrap)\n",
                     InitErrorText());
        return -1;
    }
    if (StartPanel(PanelOptions{}) < 0) {
        // Without this line a broken installation would end silently.
        std::fprintf(stderr, "kestrap: cannot load the panel: %s\n", LoadErrorText());
        return -1;
    }
    RunUserInterface();
    EndPanel();
    return 0;
}
