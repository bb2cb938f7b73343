// FocusReturn: the focus back where it was once a dialog or message box has closed.
#pragma once

#include <QPointer>
#include <QWidget>

namespace grivane {

// Held around a modal dialog. When a dialog closes, the window system activates a window of
// its own choosing (on X, the group's main window, whichever of the group's windows opened the
// dialog), so a second Ctrl+S in the output window would go nowhere. At the end of its scope
// this activates again the window that was active at its start and gives the focus back to the
// control that had it, as long as both still exist and the window is shown. Between two
// dialogs (the save dialog, then "Overwrite existing file?") no window may be active yet: the
// owner's window then counts, with the control that last had the focus in it.
class FocusReturn {
public:
    explicit FocusReturn(QWidget* owner);
    ~FocusReturn();
    FocusReturn(const FocusReturn&) = delete;
    FocusReturn& operator=(const FocusReturn&) = delete;

private:
    QPointer<QWidget> window_;
    QPointer<QWidget> control_;
};

}  // namespace grivane
