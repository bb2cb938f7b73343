// FocusReturn: the focus back where it was once a dialog or message box has closed.
#include "shell/focus_return.h"

#include <QApplication>

namespace grivane {

FocusReturn::FocusReturn(QWidget* owner)
    : window_(QApplication::activeWindow()), control_(QApplication::focusWidget()) {
    if (!window_ && owner) {
        window_ = owner->window();
        control_ = window_->focusWidget();
    }
}

FocusReturn::~FocusReturn() {
    if (!window_ || !window_->isVisible()) return;
    window_->activateWindow();
    if (control_ && control_->window() == window_) control_->setFocus(Qt::ActiveWindowFocusReason);
}

}  // namespace grivane
