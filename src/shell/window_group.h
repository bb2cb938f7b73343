// The window group: where the title bar, output and palette windows sit around the main window.
#pragma once

#include <QPoint>
#include <QRect>

namespace grivane {

enum class GroupMember { TitleBar, Output, Palette };

// The gaps are counted at a fixed 15 twips to the pixel whatever the screen: the title bar's
// top lies 360 twips (24 pixels) above the main window's, which leaves 105 twips (7 pixels)
// under its 255; the output window is level with the title bar and 105 twips to the right of
// the main window, the palette window 105 twips under it.
// The top-left corner of the member, for the main window's frame rectangle (screen pixels).
QPoint groupPlace(GroupMember member, const QRect& mainWindow);

// Where the main window goes when the title bar has been dragged to titleBar: the inverse of
// the title bar's rule, from which the others then follow.
QPoint mainWindowUnder(const QPoint& titleBar);

}  // namespace grivane
