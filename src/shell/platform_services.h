// PlatformServices: the file and colour dialogs, the message box and the clipboard.
#pragma once

#include "conversion/color_value.h"

#include <optional>

#include <QString>

class QWidget;

namespace grivane {

// One of these per owning dialog (the main window's open and save dialogs, the output window's
// save dialog): the filter list and index the program sets, and the file name, which is both
// the name proposed when the dialog opens and the path it returns, kept between uses.
struct FileDialogState {
    QString filter;       // "Display (*.x)|*.x|Other (*.y)|*.y|", a trailing "|" allowed
    int filterIndex = 1;  // counted from 1
    QString fileName;
    // Where the dialog starts when the file name names no folder; empty: the working folder.
    QString folder = QString();
};

// The colour dialog remembers its colour between uses; 0 (black) before the first confirmation.
struct ColorDialogState {
    ColorValue color = 0;
};

enum class Answer { Yes, No };

class PlatformServices {
public:
    virtual ~PlatformServices() = default;

    // Each returns the confirmed path, or the empty text when the user cancels. A confirmed path
    // becomes the state's file name; a cancel leaves the state as it was.
    virtual QString runOpenDialog(QWidget* owner, FileDialogState& state) = 0;
    virtual QString runSaveDialog(QWidget* owner, FileDialogState& state) = 0;

    // The confirmed colour (and the state remembers it), or nothing when the user cancels.
    virtual std::optional<ColorValue> runColorDialog(QWidget* owner, ColorDialogState& state) = 0;

    // Yes and No, question icon, No the default; titled "Grivane".
    virtual Answer askYesNo(QWidget* owner, const QString& text) = 0;
    // Exclamation icon and OK; titled "Grivane".
    virtual void showExclamation(QWidget* owner, const QString& text) = 0;

    virtual void setClipboardText(const QString& text) = 0;
};

}  // namespace grivane
