// The shared look of Grivane's windows.
#include "look.h"

#include <QFrame>
#include <QLabel>
#include <QWidget>

#include "widget_color.h"

namespace grivane {

QFont designFont(qreal pointSize, bool bold) {
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    return font;
}

void applyLabelButtonLook(QLabel& label, ColorValue background) {
    label.setFrameShape(QFrame::Box);
    label.setFrameShadow(QFrame::Plain);
    label.setLineWidth(1);
    label.setAlignment(Qt::AlignCenter);
    label.setFont(designFont());
    setBackgroundColor(label, background);
}

namespace {
QPoint clientOrigin(const QWidget& control) {
    const QWidget* container = control.parentWidget();
    return container ? container->contentsRect().topLeft() : QPoint();
}
}  // namespace

void placeControl(QWidget& control, const QRect& design) {
    control.setGeometry(design.translated(clientOrigin(control)));
}

QRect designGeometry(const QWidget& control) {
    return control.geometry().translated(-clientOrigin(control));
}

void makeBorderlessWindow(QWidget& window, TaskBarEntry entry) {
    Qt::WindowFlags flags = Qt::FramelessWindowHint;
    flags |= entry == TaskBarEntry::Shown ? Qt::Window : Qt::Tool;
    window.setWindowFlags(flags);
}

}  // namespace grivane
