// Which Qt platform Grivane asks for, given the desktop session it starts in.
#pragma once

#include <QByteArray>

namespace grivane {

// What the decision looks at; empty where the variable is unset.
struct SessionEnvironment {
    QByteArray qtPlatform;      // QT_QPA_PLATFORM: the user's own choice
    QByteArray sessionType;     // XDG_SESSION_TYPE
    QByteArray waylandDisplay;  // WAYLAND_DISPLAY
    QByteArray x11Display;      // DISPLAY: an X server, XWayland in a Wayland session
};

SessionEnvironment currentSessionEnvironment();

// A Wayland client cannot place its own windows: the compositor puts the title bar, output
// and palette windows where it likes, and the group falls apart. So in a Wayland session with
// XWayland at hand the program runs on X11 ("xcb"), unless the user chose a platform. Without
// an X server it stays on Wayland, loose but running. Empty: leave Qt's choice alone.
QByteArray platformToRequest(const SessionEnvironment& session);

}  // namespace grivane
