// The platform Grivane asks for in each kind of desktop session.
#include "shell/session_platform.h"

#include <gtest/gtest.h>

namespace grivane {
namespace {

// The answer is "xcb" only when three things hold together: no platform was chosen, an X display
// is named, and the session type or the Wayland display points to Wayland. An empty answer
// requests nothing.
TEST(SessionPlatform, WaylandWithAnXServerRunsOnX11UnlessTheUserChose) {
    struct Case {
        const char* what;
        SessionEnvironment session;
        QByteArray expected;
    };
    // Each session lists, in this order, the platform already chosen, the session type, the
    // Wayland display and the X display.
    const Case cases[] = {
        {"Wayland session with XWayland", {"", "wayland", "wayland-0", ":0"}, "xcb"},
        {"only WAYLAND_DISPLAY says Wayland", {"", "", "wayland-1", ":1"}, "xcb"},
        {"only XDG_SESSION_TYPE says Wayland", {"", "wayland", "", ":0"}, "xcb"},
        {"the user's choice stands", {"wayland", "wayland", "wayland-0", ":0"}, ""},
        {"the user's offscreen stands", {"offscreen", "wayland", "wayland-0", ":0"}, ""},
        {"Wayland without an X server stays", {"", "wayland", "wayland-0", ""}, ""},
        {"an X11 session is left to Qt", {"", "x11", "", ":0"}, ""},
        {"no session at all", {"", "", "", ""}, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platformToRequest(c.session), c.expected) << c.what;
    }
}

}  // namespace
}  // namespace grivane
