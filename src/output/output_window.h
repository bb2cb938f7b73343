// OutputWindow (Form3): shows the generated source text, copies it, saves it as a header file.
#pragma once

#include "files/file_output.h"
#include "shell/platform_services.h"

#include <functional>
#include <string>

#include <QString>
#include <QWidget>

class QPlainTextEdit;

namespace grivane {

class LabelButton;

class OutputWindow : public QWidget {
    Q_OBJECT
public:
    // Where "Create .h file" starts while its dialog has no file name yet.
    using FolderSource = std::function<QString()>;

    // The constructor is the window's Load: hidden, empty text, design size, Shape1 fitted.
    explicit OutputWindow(PlatformServices& services, FileSystem& fileSystem = FileSystem::system(),
                          FolderSource startFolder = {});

    // Replaces the whole text. The encoders' CR LF line ends are kept here byte for byte; the
    // box shows the same lines, and both actions take this text, never the box's own copy.
    void setText(std::string text);
    const std::string& text() const { return text_; }

public slots:
    // "Copy text": the whole text on the clipboard as plain text.
    void copyText();
    // "Create .h file": the text and one CR LF, written as UTF-8 to the path chosen.
    void createHeaderFile();

signals:
    // "Create .h file" wrote the file.
    void headerSaved(const QString& path);

private:
    PlatformServices& services_;
    FileSystem& fileSystem_;
    FolderSource startFolder_;
    FileDialogState saveDialog_;  // CMDialog1: the name is remembered while the window lives
    std::string text_;
    QPlainTextEdit* textBox_;
    LabelButton* copyButton_;
    LabelButton* headerButton_;
};

}  // namespace grivane
