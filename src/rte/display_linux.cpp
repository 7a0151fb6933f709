// On Linux the toolkit's windowing system is the X server named by DISPLAY
// unless QT_QPA_PLATFORM names another platform.

#include "display.h"

#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace {
xcb_connection_t* asking = nullptr;
}

bool rte::displayAnswers(std::string* why) {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform && *platform && std::strncmp(platform, "xcb", 3) != 0)
        return true; // offscreen, vnc, wayland...: the toolkit's own affair
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        *why = "DISPLAY is not set";
        return false;
    }
    endDisplayQuestion();
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection) == 0) {
        asking = connection;
        return true;
    }
    xcb_disconnect(connection);
    *why = std::string("nothing answers at DISPLAY=") + display;
    return false;
}

void rte::endDisplayQuestion() {
    if (asking)
        xcb_disconnect(asking);
    asking = nullptr;
}
