// ColorValue <-> QColor and widget backgrounds.
#include "shell/widget_color.h"

#include <QAbstractScrollArea>
#include <QLineEdit>
#include <QPalette>
#include <QWidget>

namespace grivane {

QColor toQColor(ColorValue color) {
    if (color == kNoColor) return {};
    return QColor(redOf(color), greenOf(color), blueOf(color));
}

ColorValue toColorValue(const QColor& color) {
    return colorFromRgb(color.red(), color.green(), color.blue());
}

void setBackgroundColor(QWidget& widget, ColorValue color) {
    QPalette palette = widget.palette();
    const QColor qColor = toQColor(color);
    palette.setColor(QPalette::Window, qColor);
    // The fill uses the widget's background role (Button for option buttons and check boxes).
    palette.setColor(widget.backgroundRole(), qColor);
    // Text boxes paint their inside with Base; option buttons must not, or their circle fills.
    if (qobject_cast<QLineEdit*>(&widget) || qobject_cast<QAbstractScrollArea*>(&widget)) {
        palette.setColor(QPalette::Base, qColor);
    }
    widget.setPalette(palette);
    widget.setAutoFillBackground(true);
}

ColorValue backgroundColor(const QWidget& widget) {
    return toColorValue(widget.palette().color(QPalette::Window));
}

}  // namespace grivane
