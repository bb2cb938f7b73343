// A window's controls found by their design names, as the tests reach every control.
#pragma once

#include <stdexcept>
#include <string>

#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>

namespace grivane::testing {

// The window itself or the control of that name among its own (not a child window's).
inline QWidget& control(QWidget& window, const QString& name) {
    if (name == window.objectName()) return window;
    for (QWidget* found : window.findChildren<QWidget*>(name)) {
        if (found->window() == &window) return *found;
    }
    throw std::runtime_error("no control " + name.toStdString());
}

// The named control as the kind of widget it is; a test fails at once on a wrong kind.
template <typename Control>
Control* named(QWidget& window, const char* name) {
    auto* found = qobject_cast<Control*>(&control(window, QString::fromLatin1(name)));
    if (!found) throw std::runtime_error(std::string(name) + " is another kind of control");
    return found;
}

// The widget's rectangle in its container's client coordinates, the frame left out: what the
// window's code placed it at, in the design's pixels.
inline QRect designGeometry(const QWidget& widget) {
    const QWidget* container = widget.parentWidget();
    const QPoint origin = container ? container->contentsRect().topLeft() : QPoint();
    return widget.geometry().translated(-origin);
}

}  // namespace grivane::testing
