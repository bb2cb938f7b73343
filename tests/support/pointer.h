// Pointer moves and clicks over real controls, delivered the way the platform delivers them.
#pragma once

#include "support/controls.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include <QCursor>
#include <QTest>
#include <QWidget>

namespace grivane::testing {

// A point of the window over the named control, as near its middle as the controls above it
// allow, and not where the pointer already is (the platform sends no move for that). A shape
// takes no mouse events; it is reached where nothing covers it, over its container. Inside a
// text box the pointer is over Qt's viewport, which counts as the box.
inline QPoint pointOver(QWidget& window, const QString& name) {
    QWidget& target = control(window, name);
    const QRect area =
        &target == &window ? window.rect() : QRect(target.mapTo(&window, QPoint()), target.size());
    QWidget* expected =
        target.testAttribute(Qt::WA_TransparentForMouseEvents) ? target.parentWidget() : &target;
    const QPoint pointer = window.mapFromGlobal(QCursor::pos());
    const QPoint centre = area.center();
    const int reach = std::max(area.width(), area.height());
    for (int r = 0; r < reach; ++r) {
        for (int dy = -r; dy <= r; ++dy) {
            for (int dx = -r; dx <= r; ++dx) {
                if (std::max(std::abs(dx), std::abs(dy)) != r) continue;
                const QPoint p = centre + QPoint(dx, dy);
                if (!area.contains(p) || p == pointer) continue;
                QWidget* hit = window.childAt(p);
                if (!hit) hit = &window;
                while (hit != expected && hit != &window && hit->objectName().startsWith("qt_"))
                    hit = hit->parentWidget();
                if (hit == expected) return p;
            }
        }
    }
    throw std::runtime_error("no free point over " + name.toStdString());
}

// Through the platform's cursor, so the move goes to whatever lies under the pointer.
inline void moveOver(QWidget& window, const QString& name) {
    QTest::mouseMove(&window, pointOver(window, name));
}

// Through the window system, so that a window blocked by a modal box never gets it.
inline void platformClick(QWidget& target) {
    QWidget* window = target.window();
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {},
                      target.mapTo(window, target.rect().center()));
}

}  // namespace grivane::testing
