// QtPlatformServices: the file and colour dialogs, message boxes and clipboard on Qt Widgets.
#pragma once

#include "shell/platform_services.h"

#include <optional>

#include <QStringList>

namespace grivane {

// "Bitmap (*.bmp)|*.bmp|All (*.*)|*.*|" to Qt name filters, one per entry. Each entry keeps its
// display name as the user sees it (the dialog hides the pattern part Qt needs) and gets its
// patterns, ";" separated in the list, in parentheses. "*.*" becomes "*", because on Linux a
// name without a dot would otherwise be missing from "all files".
QStringList toNameFilters(const QString& filterList);

class QtPlatformServices : public PlatformServices {
public:
    QString runOpenDialog(QWidget* owner, FileDialogState& state) override;
    QString runSaveDialog(QWidget* owner, FileDialogState& state) override;
    std::optional<ColorValue> runColorDialog(QWidget* owner, ColorDialogState& state) override;
    Answer askYesNo(QWidget* owner, const QString& text) override;
    void showExclamation(QWidget* owner, const QString& text) override;
    void setClipboardText(const QString& text) override;

    // Tests drive Qt's own dialogs, which they can find and type into; users get the
    // platform's dialogs where Qt has them.
    void setUseNativeDialogs(bool useNative) { useNativeDialogs_ = useNative; }

private:
    enum class FileDialogMode { Open, Save };
    QString runFileDialog(QWidget* owner, FileDialogState& state, FileDialogMode mode);

    bool useNativeDialogs_ = true;
};

}  // namespace grivane
