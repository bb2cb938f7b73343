// RectangleShape: an outline, optionally filled, that takes no mouse events.
#include "shell/rectangle_shape.h"

#include "shell/look.h"
#include "shell/widget_color.h"

#include <QPainter>

namespace grivane {

RectangleShape::RectangleShape(const QString& objectName, QWidget* parent,
                               std::optional<ColorValue> fill, ColorValue outline)
    : QWidget(parent), fill_(fill), outline_(outline) {
    setObjectName(objectName);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Siblings created later stack above it by themselves; this also puts it under those that
    // already exist.
    lower();
}

void RectangleShape::fitToContainer() {
    if (const QWidget* container = parentWidget()) {
        placeControl(*this, QRect(QPoint(), container->contentsRect().size()));
    }
}

void RectangleShape::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (fill_) painter.fillRect(rect(), toQColor(*fill_));
    painter.setPen(QPen(toQColor(outline_), 1));
    // A one pixel pen draws the right and bottom lines at x + width and y + height. For a 100 by
    // 50 widget the rectangle is 99 by 49, which keeps them on column 99 and row 49, inside the
    // widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

}  // namespace grivane
