// LabelButton: a label that looks and acts as a command button.
#include "shell/label_button.h"

#include <QMouseEvent>

namespace grivane {

LabelButton::LabelButton(const QString& objectName, const QString& caption, QWidget* parent,
                         ColorValue background)
    : QLabel(caption, parent) {
    setObjectName(objectName);
    applyLabelButtonLook(*this, background);
    setMouseTracking(true);
}

void LabelButton::mousePressEvent(QMouseEvent* event) {
    pressed_ = true;
    event->accept();
}

void LabelButton::mouseReleaseEvent(QMouseEvent* event) {
    const bool wasPressed = pressed_;
    pressed_ = false;
    event->accept();
    // Any mouse button clicks; a release outside the label is no click.
    if (wasPressed && rect().contains(event->position().toPoint())) {
        emit clicked();
    }
}

}  // namespace grivane
