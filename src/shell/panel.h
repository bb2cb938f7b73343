// Panel: a framed box used as a container (option groups, the picture frame, the swatches).
#pragma once

#include "conversion/color_value.h"
#include "shell/look.h"

#include <QFrame>
#include <QString>

namespace grivane {

// A one-pixel plain frame around a filled client area; children are placed in the client
// area with placeControl, so their design coordinates start inside the frame.
class Panel : public QFrame {
    Q_OBJECT
public:
    Panel(const QString& objectName, QWidget* parent, ColorValue background = kButtonBackground);
};

}  // namespace grivane
