// BusyPointer: the program icon as a window's mouse pointer while a command runs.
#include "shell/busy_pointer.h"

#include "shell/look.h"

#include <QWidget>

namespace grivane {

QCursor busyCursor() { return QCursor(programIcon().pixmap(32, 32)); }

BusyPointer::BusyPointer(QWidget& window) : window_(window) { window_.setCursor(busyCursor()); }

BusyPointer::~BusyPointer() { window_.unsetCursor(); }

}  // namespace grivane
