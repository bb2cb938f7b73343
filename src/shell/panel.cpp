// Panel: a framed box used as a container.
#include "shell/panel.h"

#include "shell/widget_color.h"

namespace grivane {

Panel::Panel(const QString& objectName, QWidget* parent, ColorValue background) : QFrame(parent) {
    setObjectName(objectName);
    setFrameShape(QFrame::Box);
    setFrameShadow(QFrame::Plain);
    setLineWidth(1);
    setBackgroundColor(*this, background);
}

}  // namespace grivane
