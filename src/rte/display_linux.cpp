// On Linux the toolkit's windowing system is the X server named by DISPLAY
// unless QT_QPA_PLATFORM names another platform.

#include "display.h"

#include <QGuiApplication>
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

namespace {
// The toolkit's own connection to the X server, or none on another platform.
xcb_connection_t* toolkitConnection() {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}
} // namespace

// Asked of the X server itself: the toolkit learns a window's frame only
// now and then, and may miss it for a window that was placed before it was
// framed.
bool rte::windowFrameExtents(unsigned long long windowId, int* left, int* top, int* right,
                             int* bottom) {
    xcb_connection_t* c = toolkitConnection();
    if (!c)
        return false;
    static xcb_atom_t extents = XCB_ATOM_NONE;
    if (extents == XCB_ATOM_NONE) {
        static const char name[] = "_NET_FRAME_EXTENTS";
        xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 1, sizeof name - 1, name), nullptr);
        if (atom)
            extents = atom->atom;
        std::free(atom);
        if (extents == XCB_ATOM_NONE)
            return false;
    }
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        c,
        xcb_get_property(c, 0, static_cast<xcb_window_t>(windowId), extents, XCB_ATOM_CARDINAL, 0,
                         4),
        nullptr);
    bool known = false;
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply) == 16) {
        const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(reply));
        *left = static_cast<int>(v[0]);
        *right = static_cast<int>(v[1]);
        *top = static_cast<int>(v[2]);
        *bottom = static_cast<int>(v[3]);
        known = true;
    }
    std::free(reply);
    return known;
}

bool rte::windowPlace(unsigned long long windowId, int* x, int* y) {
    xcb_connection_t* c = toolkitConnection();
    if (!c)
        return false;
    const auto id = static_cast<xcb_window_t>(windowId);
    const xcb_setup_t* setup = xcb_get_setup(c);
    const xcb_screen_iterator_t screen = xcb_setup_roots_iterator(setup);
    if (!screen.rem)
        return false;
    xcb_translate_coordinates_reply_t* at = xcb_translate_coordinates_reply(
        c, xcb_translate_coordinates(c, id, screen.data->root, 0, 0), nullptr);
    if (!at || !at->same_screen) {
        std::free(at);
        return false;
    }
    *x = at->dst_x;
    *y = at->dst_y;
    std::free(at);
    return true;
}
