// RectangleShape: an outline, optionally filled, that takes no mouse events.
#pragma once

#include "conversion/color_value.h"

#include <optional>

#include <QString>
#include <QWidget>

namespace grivane {

// Drawn on its container's ground: it stays below the container's other controls, and mouse
// events pass through it to whatever lies beneath (for the hover rules, the window itself).
class RectangleShape : public QWidget {
    Q_OBJECT
public:
    explicit RectangleShape(const QString& objectName, QWidget* parent,
                            std::optional<ColorValue> fill = std::nullopt,
                            ColorValue outline = 0x00000000);

    std::optional<ColorValue> fill() const { return fill_; }
    ColorValue outline() const { return outline_; }

    // Sizes the shape to its container's client area, so the outline runs along its edge.
    void fitToContainer();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<ColorValue> fill_;
    ColorValue outline_;
};

}  // namespace grivane
