// LabelButton: a label that looks and acts as a command button.
#pragma once

#include "conversion/color_value.h"
#include "shell/look.h"

#include <QLabel>
#include <QString>

namespace grivane {

// Clicked when a mouse button goes down and comes up again over the label, as a button would;
// the label holds the mouse from press to release. Mouse tracking is on, so a hover mechanism
// can watch the buttons' moves (it finds them by their objectNames).
class LabelButton : public QLabel {
    Q_OBJECT
public:
    LabelButton(const QString& objectName, const QString& caption, QWidget* parent,
                ColorValue background = kButtonBackground);

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool pressed_ = false;
};

}  // namespace grivane
