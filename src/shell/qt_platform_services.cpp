// QtPlatformServices: the file and colour dialogs, message boxes and clipboard on Qt Widgets.
#include "shell/qt_platform_services.h"

#include "shell/focus_return.h"
#include "shell/widget_color.h"

#include <QClipboard>
#include <QColorDialog>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>

namespace grivane {

namespace {

const QString kTitle = QStringLiteral("Grivane");

// Qt separates the patterns inside a filter's parentheses with spaces, so "*.bmp; *.dib" becomes
// "*.bmp *.dib"; the trim removes the blank after the ";".
QString toQtPatterns(const QString& patterns) {
    QStringList result;
    for (const QString& pattern : patterns.split(u';', Qt::SkipEmptyParts)) {
        const QString trimmed = pattern.trimmed();
        result << (trimmed == QLatin1String("*.*") ? QStringLiteral("*") : trimmed);
    }
    return result.join(u' ');
}

}  // namespace

QStringList toNameFilters(const QString& filterList) {
    QStringList parts = filterList.split(u'|');
    // An empty filter list splits into one empty part, which is dropped here too, so it gives no
    // filters.
    if (!parts.isEmpty() && parts.back().isEmpty()) parts.removeLast();  // the closing "|"
    QStringList filters;
    // Parts alternate between name and patterns: "Bitmap (*.bmp)|*.bmp|All (*.*)|*.*|" gives i = 0
    // and 2, and the filters "Bitmap (*.bmp) (*.bmp)" and "All (*.*) (*)". A last name without
    // patterns still becomes an entry, as it stands.
    for (qsizetype i = 0; i < parts.size(); i += 2) {
        const QString patterns = i + 1 < parts.size() ? toQtPatterns(parts[i + 1]) : QString();
        filters << (patterns.isEmpty()
                        ? parts[i]
                        : parts[i] + QStringLiteral(" (") + patterns + QStringLiteral(")"));
    }
    return filters;
}

// Only an accepted dialog with a non-empty choice writes to state, and then just fileName; a
// cancel returns an empty string and keeps the remembered name for the next run.
QString QtPlatformServices::runFileDialog(QWidget* owner, FileDialogState& state,
                                          FileDialogMode mode) {
    QFileDialog dialog(owner);
    const bool open = mode == FileDialogMode::Open;
    dialog.setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog.setFileMode(open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    // The program asks "Overwrite existing file?" itself and adds no extension.
    QFileDialog::Options options = QFileDialog::HideNameFilterDetails;
    if (!open) options |= QFileDialog::DontConfirmOverwrite;
    if (!useNativeDialogs_) options |= QFileDialog::DontUseNativeDialog;
    dialog.setOptions(options);

    const QStringList filters = toNameFilters(state.filter);
    dialog.setNameFilters(filters);
    // filterIndex counts from 1, so 2 picks filters[1]; 0 or a number past the end preselects
    // nothing instead of indexing outside the list.
    if (state.filterIndex >= 1 && state.filterIndex <= filters.size()) {
        dialog.selectNameFilter(filters[state.filterIndex - 1]);
    }
    if (!state.folder.isEmpty()) dialog.setDirectory(state.folder);
    // Comes after the folder, because the name kept from an accepted dialog is an absolute path
    // and brings its own directory.
    if (!state.fileName.isEmpty()) dialog.selectFile(state.fileName);

    // Declared after the dialog, so it is destroyed before it on every return path.
    const FocusReturn focus(owner);
    if (dialog.exec() != QDialog::Accepted) return {};
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || chosen.front().isEmpty()) return {};
    state.fileName = chosen.front();
    return state.fileName;
}

QString QtPlatformServices::runOpenDialog(QWidget* owner, FileDialogState& state) {
    return runFileDialog(owner, state, FileDialogMode::Open);
}

QString QtPlatformServices::runSaveDialog(QWidget* owner, FileDialogState& state) {
    return runFileDialog(owner, state, FileDialogMode::Save);
}

std::optional<ColorValue> QtPlatformServices::runColorDialog(QWidget* owner,
                                                             ColorDialogState& state) {
    QColorDialog dialog(owner);
    if (!useNativeDialogs_) dialog.setOption(QColorDialog::DontUseNativeDialog);
    // The dialog's own memory, never the colour of the slot being chosen.
    dialog.setCurrentColor(toQColor(state.color));
    const FocusReturn focus(owner);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    // Read only after acceptance: a cancelled dialog has no valid selected colour, and converting
    // that would overwrite the remembered one.
    state.color = toColorValue(dialog.selectedColor());
    return state.color;
}

Answer QtPlatformServices::askYesNo(QWidget* owner, const QString& text) {
    QMessageBox box(QMessageBox::Question, kTitle, text, QMessageBox::Yes | QMessageBox::No, owner);
    // Enter, Escape and closing the box all mean No, so askSavePath goes on to an existing file
    // only after a deliberate Yes.
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    const FocusReturn focus(owner);
    return box.exec() == QMessageBox::Yes ? Answer::Yes : Answer::No;
}

void QtPlatformServices::showExclamation(QWidget* owner, const QString& text) {
    QMessageBox box(QMessageBox::Warning, kTitle, text, QMessageBox::Ok, owner);
    const FocusReturn focus(owner);
    box.exec();
}

void QtPlatformServices::setClipboardText(const QString& text) {
    QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard);
}

}  // namespace grivane
