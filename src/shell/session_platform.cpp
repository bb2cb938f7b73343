// Which Qt platform Grivane asks for, given the desktop session it starts in.
#include "shell/session_platform.h"

#include <QtGlobal>

namespace grivane {

SessionEnvironment currentSessionEnvironment() {
    return {qgetenv("QT_QPA_PLATFORM"), qgetenv("XDG_SESSION_TYPE"), qgetenv("WAYLAND_DISPLAY"),
            qgetenv("DISPLAY")};
}

QByteArray platformToRequest(const SessionEnvironment& session) {
    if (!session.qtPlatform.isEmpty()) return {};
    const bool wayland = session.sessionType == "wayland" || !session.waylandDisplay.isEmpty();
    if (wayland && !session.x11Display.isEmpty()) return "xcb";
    return {};
}

}  // namespace grivane
