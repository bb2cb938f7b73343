// ColorValue <-> QColor, and a widget's background colour kept as a ColorValue.
#pragma once

#include "conversion/color_value.h"

#include <QColor>

class QWidget;

namespace grivane {

QColor toQColor(ColorValue color);             // kNoColor gives an invalid QColor
ColorValue toColorValue(const QColor& color);  // alpha is dropped

// The background lives in the widget's palette (Window, the widget's own background role,
// and Base for text boxes) with autoFillBackground on, and is read back from Window, so that
// what is set is exactly what is read: the palette swatches and the hover highlight keep
// their state there.
void setBackgroundColor(QWidget& widget, ColorValue color);
ColorValue backgroundColor(const QWidget& widget);

}  // namespace grivane
