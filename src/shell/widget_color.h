// ColorValue <-> QColor, and a widget's background colour kept as a ColorValue.
#pragma once

#include <QColor>

#include "color_value.h"

class QWidget;

namespace grivane {

QColor toQColor(ColorValue color);       // kNoColor gives an invalid QColor
ColorValue toColorValue(const QColor& color);  // alpha is dropped

// The background lives in the widget's palette (Window, and Base for text boxes) with
// autoFillBackground on, so that what is set is exactly what is read back: the palette
// swatches and the hover highlight keep their state there.
void setBackgroundColor(QWidget& widget, ColorValue color);
ColorValue backgroundColor(const QWidget& widget);

}  // namespace grivane
