// BusyPointer: the program icon as a window's mouse pointer while a command runs.
#pragma once

#include <QCursor>

class QWidget;

namespace grivane {

// Made from the 32-pixel program icon, its hot spot in the middle.
QCursor busyCursor();

// Puts the busy pointer on the window for its lifetime; the window's default pointer comes
// back on every way out of the command, early returns included.
class BusyPointer {
public:
    explicit BusyPointer(QWidget& window);
    ~BusyPointer();
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;

private:
    QWidget& window_;
};

}  // namespace grivane
