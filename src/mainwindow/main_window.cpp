// MainWindow (Form1): the picture, the options, the sprite name, the status line, "Open".
#include "main_window.h"

#include "about_box.h"
#include "file_output.h"
#include "hover_highlight.h"
#include "label_button.h"
#include "look.h"
#include "panel.h"
#include "picture_box.h"
#include "picture_loader.h"
#include "rectangle_shape.h"
#include "twips.h"
#include "widget_color.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

namespace grivane {

namespace {

const QString kOpenFilter = QStringLiteral("Tous les fichiers (*.*)|*.*|Bitmap (*.bmp)|*.bmp|");
constexpr int kOpenFilterIndex = 2;  // "Bitmap (*.bmp)"

QString fromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

template <typename Control>
Control* makeControl(const char* name, QWidget* container, const QRect& design) {
    auto* control = new Control(container);
    control->setObjectName(QString::fromLatin1(name));
    placeControl(*control, design);
    return control;
}

QLineEdit* makeTextBox(const char* name, QWidget* container, const QRect& design,
                       ColorValue background) {
    auto* box = makeControl<QLineEdit>(name, container, design);
    box->setFont(designFont(8.25, false));
    setBackgroundColor(*box, background);
    return box;
}

template <typename Option>
Option* makeOption(const char* name, const QString& caption, QWidget* panel, const QRect& design) {
    auto* option = makeControl<Option>(name, panel, design);
    option->setText(caption);
    option->setFont(designFont());
    setBackgroundColor(*option, kButtonBackground);
    return option;
}

LabelButton* makeButton(const char* name, const QString& caption, QWidget* container,
                        const QRect& design) {
    auto* button = new LabelButton(QString::fromLatin1(name), caption, container);
    placeControl(*button, design);
    return button;
}

Panel* makePanel(const char* name, QWidget* container, const QRect& design) {
    auto* panel = new Panel(QString::fromLatin1(name), container);
    placeControl(*panel, design);
    return panel;
}

}  // namespace

// The encoders' calls, turned into the window's controls.
class MainWindow::Host : public ConversionHost {
public:
    explicit Host(MainWindow& window) : window_(window) {}

    const PictureSurface& picture() const override { return window_.picture(); }
    void setStatus(std::string_view text) override { window_.setStatusText(fromUtf8(text)); }
    void appendStatus(std::string_view text) override { window_.appendStatusText(fromUtf8(text)); }
    void processEvents() override { QCoreApplication::processEvents(); }
    PaletteSlots readPalette() override { return window_.paletteSource_(); }
    void setOutputText(std::string text) override {
        window_.outputWindow_.get().setText(std::move(text));
    }
    std::optional<FileError> writeSpriteFile(const std::string& path,
                                             std::span<const std::uint8_t> bytes) override {
        return writeFileAtomically(path, bytes);
    }

private:
    MainWindow& window_;
};

MainWindow::MainWindow(PlatformServices& services)
    : services_(services),
      outputWindow_([&services] { return std::make_unique<OutputWindow>(services); }),
      host_(std::make_unique<Host>(*this)) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Grivane"));
    makeBorderlessWindow(*this, TaskBarEntry::Shown);
    setFixedSize(twips(6975), twips(3495));
    setBackgroundColor(*this, kWindowBackground);
    buildControls();
}

MainWindow::~MainWindow() = default;

void MainWindow::buildControls() {
    auto* outline = new RectangleShape(QStringLiteral("Shape1"), this);
    outline->fitToContainer();

    fileLine_ = makeTextBox("Text1", this, twipsRect(120, 120, 6735, 285), kButtonBackground);
    fileLine_->setReadOnly(true);
    openButton_ =
        makeButton("Label1", QStringLiteral("Open"), this, twipsRect(4080, 480, 1335, 255));
    aboutButton_ =
        makeButton("Label3", QStringLiteral("About"), this, twipsRect(5520, 480, 1335, 255));

    Panel* frame = makePanel("Picture10", this, twipsRect(120, 480, 3855, 2175));
    pictureBox_ = new PictureBox(QStringLiteral("Picture1"), frame);
    placeControl(*pictureBox_, twipsRect(120, 120, 3600, 1920));

    Panel* formats = makePanel("Picture2", this, twipsRect(4080, 840, 1335, 1455));
    binOption_ = makeOption<QRadioButton>("Option1", QStringLiteral("Do BIN"), formats,
                                          twipsRect(120, 120, 1095, 255));
    asmOption_ = makeOption<QRadioButton>("Option2", QStringLiteral("Do ASM"), formats,
                                          twipsRect(120, 600, 1095, 255));
    cOption_ = makeOption<QRadioButton>("Option3", QStringLiteral("Do C"), formats,
                                        twipsRect(120, 1080, 1095, 255));
    asmOption_->setChecked(true);

    Panel* libraries = makePanel("Picture3", this, twipsRect(5520, 840, 1335, 1455));
    genlibOption_ = makeOption<QRadioButton>("Option4", QStringLiteral("Genlib"), libraries,
                                             twipsRect(120, 120, 1095, 255));
    graphlibOption_ = makeOption<QRadioButton>("Option6", QStringLiteral("Graphlib"), libraries,
                                               twipsRect(120, 600, 1095, 255));
    maskCheck_ = makeOption<QCheckBox>("Check1", QStringLiteral("Mask"), libraries,
                                       twipsRect(120, 1080, 1095, 255));
    graphlibOption_->setChecked(true);
    // Genlib has no mask: the box greys out and keeps its value for when Graphlib returns.
    connect(genlibOption_, &QRadioButton::toggled, maskCheck_,
            [this](bool genlib) { maskCheck_->setEnabled(!genlib); });

    createButton_ =
        makeButton("Label2", QStringLiteral("Create!"), this, twipsRect(4080, 2400, 1335, 255));
    paletteToggle_ = makeButton("Label4", QStringLiteral("Open Palette"), this,
                                twipsRect(5520, 2400, 1335, 255));

    statusLine_ = makeTextBox("Text2", this, twipsRect(120, 2760, 6735, 285), kButtonBackground);
    statusLine_->setReadOnly(true);

    Panel* nameStrip = makePanel("Picture5", this, twipsRect(120, 3120, 6735, 285));
    auto* nameCaption = makeControl<QLabel>("Label5", nameStrip, twipsRect(120, 30, 1095, 255));
    nameCaption->setText(QStringLiteral("Sprite name:"));
    nameCaption->setFont(designFont());
    // The light field runs past the strip's bottom and right edge; the strip clips it.
    auto* nameField = new RectangleShape(QStringLiteral("Shape2"), nameStrip, kWindowBackground);
    placeControl(*nameField, twipsRect(1320, -15, 5415, 1785));
    spriteName_ =
        makeTextBox("Text3", nameStrip, twipsRect(1440, 30, 5295, 285), kWindowBackground);
    spriteName_->setFrame(false);
    spriteName_->setText(QStringLiteral("sprite"));

    connect(openButton_, &LabelButton::clicked, this, &MainWindow::open);
    connect(aboutButton_, &LabelButton::clicked, this, &MainWindow::about);

    new HoverHighlight(*this, {{QStringLiteral("Label1"), QStringLiteral("Label2"),
                                QStringLiteral("Label3"), QStringLiteral("Label4")},
                               kButtonBackground,
                               {QStringLiteral("Form1"), QStringLiteral("Picture2"),
                                QStringLiteral("Picture10"), QStringLiteral("Text2")}});
}

QString MainWindow::fileLine() const { return fileLine_->text(); }

const PictureSurface& MainWindow::picture() const { return pictureBox_->surface(); }

QString MainWindow::statusText() const { return statusLine_->text(); }

void MainWindow::setStatusText(const QString& text) { statusLine_->setText(text); }

void MainWindow::appendStatusText(const QString& text) {
    statusLine_->setText(statusLine_->text() + text);
}

SpriteKind MainWindow::spriteKind() const {
    if (genlibOption_->isChecked()) return SpriteKind::Genlib;
    return maskCheck_->isChecked() ? SpriteKind::GraphlibMasked : SpriteKind::Graphlib;
}

OutputFormat MainWindow::outputFormat() const {
    if (binOption_->isChecked()) return OutputFormat::Bin;
    return cOption_->isChecked() ? OutputFormat::C : OutputFormat::Asm;
}

std::string MainWindow::spriteName() const { return spriteName_->text().toStdString(); }

ConversionHost& MainWindow::conversionHost() { return *host_; }

void MainWindow::setPaletteSource(PaletteSource source) { paletteSource_ = std::move(source); }

void MainWindow::about() { AboutBox::run(*this); }

void MainWindow::open() {
    openDialog_.filter = kOpenFilter;
    openDialog_.filterIndex = kOpenFilterIndex;
    const QString path = services_.runOpenDialog(this, openDialog_);
    if (path.isEmpty()) return;

    fileLine_->setText(QStringLiteral(" ") + path);
    PictureLoadResult loaded = loadPicture(path);
    openDialog_.fileName.clear();  // the next open dialog starts with no name filled in
    setStatusText(QString());

    if (loaded.picture) {
        const QSize size = loaded.picture->image.size();
        pictureBox_->setPicture(std::move(*loaded.picture));
        setStatusText(
            QStringLiteral(" Image %1x%2 (pixels).").arg(size.width()).arg(size.height()));
        return;
    }
    // Every other window takes a non-empty file line to mean a picture is there, so a file
    // that could not be loaded leaves neither.
    pictureBox_->clear();
    fileLine_->clear();
    const PictureError& error = *loaded.error;
    if (error.kind == PictureError::Kind::TooLarge) {
        setStatusText(QStringLiteral(" Invalid picture"));
    } else {
        setStatusText(QStringLiteral(" Could not load %1: %2.")
                          .arg(QDir::toNativeSeparators(path), error.reason));
    }
}

}  // namespace grivane
