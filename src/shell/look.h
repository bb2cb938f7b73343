// The shared look of Grivane's windows: colours, the design font, borderless top-level windows.
#pragma once

#include "conversion/color_value.h"

#include <QFont>
#include <QIcon>
#include <QRect>

class QLabel;
class QWidget;

namespace grivane {

// The main, output and palette windows, and the light fields on them.
inline constexpr ColorValue kWindowBackground = 0x00FFC0C0;
// Label buttons, panels, option buttons and text boxes; the title bar's and About box's ground.
inline constexpr ColorValue kButtonBackground = 0x00FF8080;
// A label button is lit exactly while its background is this colour.
inline constexpr ColorValue kHotColor = 0x000080FF;

// "MS Sans Serif" is asked for; where it is missing Qt substitutes the system sans.
QFont designFont(qreal pointSize = 8.25, bool bold = true);

// One-pixel plain border in the text colour, centred text, the bold design font, a background.
void applyLabelButtonLook(QLabel& label, ColorValue background = kButtonBackground);

// Places a control at a design rectangle (pixels) inside its container's client area, which
// for a framed container begins inside the frame, as the design coordinates do. The part of
// the control outside the client area is clipped away, as the container's frame is not its.
void placeControl(QWidget& control, const QRect& design);

// The program icon at 16 and 32 pixels.
QIcon programIcon();

enum class TaskBarEntry { Shown, Hidden };

// No system frame or caption. Only the main window keeps a task bar entry; the others are
// utility windows, which X11 task bars and pagers leave out (_NET_WM_WINDOW_TYPE_UTILITY),
// while they stay ordinary movable top-level windows with their own position.
void makeBorderlessWindow(QWidget& window, TaskBarEntry entry);

}  // namespace grivane
