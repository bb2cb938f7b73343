// OutputWindow (Form3): shows the generated source text, copies it, saves it as a header file.
#include "output/output_window.h"

#include "shell/hover_highlight.h"
#include "shell/label_button.h"
#include "shell/look.h"
#include "shell/rectangle_shape.h"
#include "shell/save_path.h"
#include "shell/twips.h"
#include "shell/widget_color.h"

#include <utility>

#include <QFile>
#include <QPlainTextEdit>
#include <QShortcut>

namespace grivane {

namespace {

const QString kHeaderFilter =
    QStringLiteral("All files (*.*)|*.*|text (*.txt)|*.txt|header (*.h)|*.h");
constexpr int kHeaderFilterIndex = 3;
constexpr qreal kTabStopPixels = 80;

}  // namespace

OutputWindow::OutputWindow(PlatformServices& services, FileSystem& fileSystem,
                           FolderSource startFolder)
    : services_(services), fileSystem_(fileSystem), startFolder_(std::move(startFolder)) {
    setObjectName(QStringLiteral("Form3"));
    // Never shown as a caption (the window is frameless); X tools find the window by it.
    setWindowTitle(QStringLiteral("Grivane output"));
    setWindowIcon(programIcon());
    makeBorderlessWindow(*this, TaskBarEntry::Hidden);
    setFixedSize(twips(4215), twips(3855));
    setBackgroundColor(*this, kWindowBackground);

    auto* outline = new RectangleShape(QStringLiteral("Shape1"), this);
    outline->fitToContainer();

    // A plain text box lays out only the lines in view, so the largest sprite's text shows at
    // once; it draws them as a rich text box would: the same font, margin and colours, and a
    // tab stop every 80 pixels.
    textBox_ = new QPlainTextEdit(this);
    textBox_->setObjectName(QStringLiteral("Text1"));
    placeControl(*textBox_, twipsRect(120, 120, 3975, 3255));
    textBox_->setReadOnly(true);
    textBox_->setLineWrapMode(QPlainTextEdit::NoWrap);
    textBox_->setFont(designFont(8.5, false));
    textBox_->setTabStopDistance(kTabStopPixels);
    setBackgroundColor(*textBox_, kButtonBackground);

    copyButton_ = new LabelButton(QStringLiteral("Label4"), QStringLiteral("Copy text"), this);
    placeControl(*copyButton_, twipsRect(120, 3480, 1935, 255));
    headerButton_ =
        new LabelButton(QStringLiteral("Label1"), QStringLiteral("Create .h file"), this);
    placeControl(*headerButton_, twipsRect(2160, 3480, 1935, 255));

    connect(copyButton_, &LabelButton::clicked, this, &OutputWindow::copyText);
    connect(headerButton_, &LabelButton::clicked, this, &OutputWindow::createHeaderFile);
    // While this window is the active one, whichever control has the focus.
    auto* copyKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C), this);
    connect(copyKey, &QShortcut::activated, this, &OutputWindow::copyText);
    auto* saveKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this);
    connect(saveKey, &QShortcut::activated, this, &OutputWindow::createHeaderFile);

    new HoverHighlight(*this, {{QStringLiteral("Label4"), QStringLiteral("Label1")},
                               kButtonBackground,
                               {QStringLiteral("Form3"), QStringLiteral("Text1")}});
}

void OutputWindow::setText(std::string text) {
    text_ = std::move(text);
    // The box shows lines; a CR left in would be drawn as a stray glyph at each line end.
    QString shown = QString::fromStdString(text_);
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    textBox_->setPlainText(shown);
}

void OutputWindow::copyText() { services_.setClipboardText(QString::fromStdString(text_)); }

void OutputWindow::createHeaderFile() {
    if (startFolder_) saveDialog_.folder = startFolder_();
    const QString path =
        askSavePath(services_, this, saveDialog_, kHeaderFilter, kHeaderFilterIndex);
    if (path.isEmpty()) return;
    // Written to a temporary file and renamed over the target only when complete, so a failed
    // save leaves the old file as it was.
    std::string bytes = text_ + "\r\n";
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    if (writeFileAtomically(QFile::encodeName(path).toStdString(), {data, bytes.size()},
                            fileSystem_)) {
        services_.showExclamation(this, QStringLiteral("Error in creating of .h, try again"));
        return;
    }
    emit headerSaved(path);
}

}  // namespace grivane
