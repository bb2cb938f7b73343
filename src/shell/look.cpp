// The shared look of Grivane's windows.
#include "shell/look.h"

#include "shell/widget_color.h"

#include <QFrame>
#include <QLabel>
#include <QWidget>

namespace grivane {

QFont designFont(qreal pointSize, bool bold) {
    // The layout was drawn for that face's narrow letters; where it is missing, faces of
    // similar width are preferred to a wide system sans, which would not fit "Sprite name:".
    static const bool substituted = [] {
        QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                                   {QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Arial"),
                                    QStringLiteral("Liberation Sans"),
                                    QStringLiteral("Nimbus Sans"), QStringLiteral("Helvetica")});
        return true;
    }();
    (void)substituted;
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    return font;
}

QIcon programIcon() {
    QIcon icon;
    icon.addFile(QStringLiteral(":/icons/grivane-16.png"), QSize(16, 16));
    icon.addFile(QStringLiteral(":/icons/grivane-32.png"), QSize(32, 32));
    return icon;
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
    // A control reaching past the client area must not paint over its container's frame.
    const QWidget* container = control.parentWidget();
    if (!container) return;
    const QRect client = container->contentsRect();
    if (client != container->rect() && !client.contains(control.geometry())) {
        control.setMask(QRegion(
            client.intersected(control.geometry()).translated(-control.geometry().topLeft())));
    } else {
        control.clearMask();
    }
}

void makeBorderlessWindow(QWidget& window, TaskBarEntry entry) {
    Qt::WindowFlags flags = Qt::FramelessWindowHint;
    flags |= entry == TaskBarEntry::Shown ? Qt::Window : Qt::Tool;
    window.setWindowFlags(flags);
}

}  // namespace grivane
