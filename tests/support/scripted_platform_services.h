// ScriptedPlatformServices: dialogs and message boxes answered from a script, for tests.
#pragma once

#include "shell/platform_services.h"

#include <deque>
#include <optional>
#include <vector>

namespace grivane {

// Each dialog or question takes the next queued answer, which must be of its kind; a call with
// no answer queued, or with one of another kind, fails the running test and is cancelled (No
// for a question). Exclamation boxes need no answer and are only recorded. Answers still
// queued when the script is destroyed fail the test too: the program never asked for them.
class ScriptedPlatformServices : public PlatformServices {
public:
    enum class Kind { OpenDialog, SaveDialog, ColorDialog, YesNo, Exclamation };

    // What the program showed: the file dialog's state as it was handed over, or the text.
    struct Call {
        Kind kind;
        QString filter;
        int filterIndex = 0;
        QString fileName;
        QString text;
        ColorValue color = 0;  // the colour dialog's remembered colour as it was handed over
        QWidget* owner = nullptr;
        QString folder = QString();  // the file dialog's starting folder as it was handed over
    };

    ~ScriptedPlatformServices() override;

    // An empty path stands for Cancel.
    void queueOpen(const QString& path);
    void queueSave(const QString& path);
    // Nothing stands for Cancel.
    void queueColor(std::optional<ColorValue> color);
    void queueAnswer(Answer answer);

    const std::vector<Call>& calls() const { return calls_; }
    std::vector<Call> callsOf(Kind kind) const;
    bool allAnswersUsed() const { return script_.empty(); }
    // Nothing until the program puts text on the clipboard.
    const std::optional<QString>& clipboardText() const { return clipboard_; }

    QString runOpenDialog(QWidget* owner, FileDialogState& state) override;
    QString runSaveDialog(QWidget* owner, FileDialogState& state) override;
    std::optional<ColorValue> runColorDialog(QWidget* owner, ColorDialogState& state) override;
    Answer askYesNo(QWidget* owner, const QString& text) override;
    void showExclamation(QWidget* owner, const QString& text) override;
    void setClipboardText(const QString& text) override;

private:
    struct Step {
        Kind kind;
        QString path;
        std::optional<ColorValue> color;
        Answer answer = Answer::No;
    };
    std::optional<Step> take(Kind kind);
    QString runFileDialog(Kind kind, QWidget* owner, FileDialogState& state);

    std::deque<Step> script_;
    std::vector<Call> calls_;
    std::optional<QString> clipboard_;
};

const char* kindName(ScriptedPlatformServices::Kind kind);

}  // namespace grivane
