// HoverHighlight: the label buttons' hover highlight.
#include "shell/hover_highlight.h"

#include "shell/look.h"
#include "shell/widget_color.h"

#include <algorithm>

#include <QChildEvent>
#include <QMouseEvent>
#include <QWidget>

namespace grivane {

namespace {

// Qt's own parts of a control (a text box's viewport, its scroll bars) carry no name or a
// "qt_" one; the pointer over them is over the control they belong to.
bool isControl(const QWidget& widget) {
    const QString name = widget.objectName();
    return !name.isEmpty() && !name.startsWith(QLatin1String("qt_"));
}

QList<QPointer<QWidget>> controlsNamed(QWidget& window, const QStringList& names) {
    QList<QPointer<QWidget>> controls;
    for (const QString& name : names) {
        QWidget* found = name == window.objectName() ? &window : nullptr;
        // A window built as another's child (the About box over the main window) reuses the
        // same control names; only this window's own controls count.
        for (QWidget* candidate : window.findChildren<QWidget*>(name)) {
            if (!found && candidate->window() == &window) found = candidate;
        }
        if (found) {
            controls.append(found);
        } else {
            qWarning("HoverHighlight: %s has no control %s", qPrintable(window.objectName()),
                     qPrintable(name));
        }
    }
    return controls;
}

}  // namespace

HoverHighlight::HoverHighlight(QWidget& window, const HoverTable& table)
    : QObject(&window),
      window_(window),
      normal_(table.normal),
      buttons_(controlsNamed(window, table.buttons)),
      resetSurfaces_(controlsNamed(window, table.resetSurfaces)) {
    watch(window);
}

bool HoverHighlight::isLit(const QWidget& button) { return backgroundColor(button) == kHotColor; }

void HoverHighlight::hover(QWidget& button) {
    if (isLit(button)) return;
    for (const QPointer<QWidget>& other : buttons_) {
        if (other && other != &button) setBackgroundColor(*other, normal_);
    }
    setBackgroundColor(button, kHotColor);
}

void HoverHighlight::leave() {
    const auto lit = [](const QPointer<QWidget>& button) { return button && isLit(*button); };
    if (std::none_of(buttons_.begin(), buttons_.end(), lit)) return;
    for (const QPointer<QWidget>& button : buttons_) {
        if (button) setBackgroundColor(*button, normal_);
    }
}

void HoverHighlight::watch(QWidget& widget) {
    if (widget.window() != &window_) return;
    // Without tracking, Qt drops the moves of a widget before any filter sees them.
    widget.setMouseTracking(true);
    widget.installEventFilter(this);
    for (QObject* child : widget.children()) {
        if (child->isWidgetType()) watch(*static_cast<QWidget*>(child));
    }
}

bool HoverHighlight::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ChildPolished) {
        // Controls made after the window was built (a text box's side buttons) join too.
        QObject* child = static_cast<QChildEvent*>(event)->child();
        if (child->isWidgetType()) watch(*static_cast<QWidget*>(child));
    } else if (event->type() == QEvent::MouseMove) {
        // A move that a control ignores goes on to its parent, and a control that holds the
        // mouse gets moves from anywhere; only the control under the pointer acts.
        auto& widget = *static_cast<QWidget*>(watched);
        const QPoint at =
            widget.mapTo(&window_, static_cast<QMouseEvent*>(event)->position().toPoint());
        QWidget* under = window_.childAt(at);
        if (&widget == (under ? under : &window_)) mouseMovedOver(widget);
    }
    return false;
}

void HoverHighlight::mouseMovedOver(QWidget& widget) {
    if (!widget.isEnabled()) return;
    QWidget* control = &widget;
    while (control != &window_ && !isControl(*control)) control = control->parentWidget();
    if (buttons_.contains(control)) {
        hover(*control);
    } else if (resetSurfaces_.contains(control)) {
        leave();
    }
}

}  // namespace grivane
