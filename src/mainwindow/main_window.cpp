// MainWindow (Form1): the picture, the options, the status line, "Open", "About", "Create!".
#include "mainwindow/main_window.h"

#include "conversion/output_form.h"
#include "conversion/sprite_encoder.h"
#include "conversion/status_texts.h"
#include "files/file_output.h"
#include "mainwindow/picture_box.h"
#include "mainwindow/sprite_name_validator.h"
#include "picture/picture_loader.h"
#include "picture/qt_picture_decoder.h"
#include "preview/preview_window.h"
#include "shell/about_box.h"
#include "shell/busy_pointer.h"
#include "shell/file_drop.h"
#include "shell/file_watch.h"
#include "shell/hover_highlight.h"
#include "shell/label_button.h"
#include "shell/look.h"
#include "shell/panel.h"
#include "shell/qt_text.h"
#include "shell/rectangle_shape.h"
#include "shell/save_path.h"
#include "shell/twips.h"
#include "shell/widget_color.h"

#include <chrono>
#include <functional>
#include <utility>

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QShortcut>

namespace grivane {

namespace {

const QString kOpenFilter = QStringLiteral(
    "Tous les fichiers (*.*)|*.*|Bitmap (*.bmp)|*.bmp|Layered pictures "
    "(*.aseprite;*.ase)|*.aseprite;*.ase|");
constexpr int kOpenFilterIndex = 2;  // "Bitmap (*.bmp)"
const QString kCreateFilter = QStringLiteral("All files (*.*)|*.*|Binary(*.bin)|*.bin|");
constexpr int kCreateFilterIndex = 2;  // "Binary(*.bin)"

const QString kNoPicture = qText(kNoPictureText);
const QString kDone = qText(kDoneText);
const QString kOpenPalette = QStringLiteral("Open Palette");
const QString kClosePalette = QStringLiteral("Close Palette");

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
    void setStatus(std::string_view text) override { window_.setStatusText(qText(text)); }
    void appendStatus(std::string_view text) override { window_.appendStatusText(qText(text)); }
    void processEvents() override { QCoreApplication::processEvents(); }
    PaletteSlots readPalette() override { return window_.paletteWindow().paletteSlots(); }
    void setOutputText(std::string text) override {
        window_.outputWindow().setText(std::move(text));
    }
    std::optional<FileError> writeSpriteFile(const std::string& path,
                                             std::span<const std::uint8_t> bytes) override {
        return writeFileAtomically(path, bytes, window_.fileSystem_);
    }

private:
    MainWindow& window_;
};

MainWindow::MainWindow(PlatformServices& services, FileSystem& fileSystem,
                       PictureOpener openPicture)
    : services_(services),
      fileSystem_(fileSystem),
      openPicture_(std::move(openPicture)),
      host_(std::make_unique<Host>(*this)) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Grivane"));
    setWindowIcon(programIcon());
    makeBorderlessWindow(*this, TaskBarEntry::Shown);
    setFixedSize(twips(6975), twips(3495));
    move(twips(1185), twips(2430));
    setBackgroundColor(*this, kWindowBackground);
    buildControls();
    buildGroup();
    buildKeys();
    buildPreviewCommands();
    new FileDrop([this](const QString& path) { openFile(path); }, this);
    pictureWatch_ = new FileWatch(std::chrono::milliseconds(100), this);
    connect(pictureWatch_, &FileWatch::changed, this, &MainWindow::reloadPicture);
}

MainWindow::~MainWindow() = default;

// The group places and shows; which window belongs on screen is this window's rule: "Do BIN"
// has no output window (it is unloaded with its text), "Do ASM" and "Do C" show it, and the
// palette toggle's caption is the only record of whether the palette is meant to be open.
void MainWindow::buildGroup() {
    group_ = std::make_unique<WindowGroup>(
        *this,
        GroupMembership{[this] { return !binOption_->isChecked(); },
                        [this] { return paletteToggle_->text() == kClosePalette; }},
        [this] {
            // Its dialog starts in the folder of the last header saved, or else the picture's.
            auto output = std::make_unique<OutputWindow>(services_, fileSystem_, [this] {
                return headerFolder_.isEmpty() ? openDialog_.folder : headerFolder_;
            });
            connect(output.get(), &OutputWindow::headerSaved, this, [this](const QString& path) {
                headerFolder_ = QFileInfo(path).absolutePath();
            });
            return output;
        },
        [this] {
            auto palette = std::make_unique<PaletteWindow>(*this, services_);
            connect(palette.get(), &PaletteWindow::paletteChanged, this,
                    &MainWindow::refreshPreview);
            return palette;
        },
        [this] {
            return std::make_unique<PreviewWindow>([this] {
                return PreviewWindow::Input{picture(), paletteWindow().paletteSlots(),
                                            spriteKind()};
            });
        });
    connect(binOption_, &QRadioButton::clicked, this, [this] { group_->output().unload(); });
    connect(asmOption_, &QRadioButton::clicked, this, [this] { group_->showOutputWindow(); });
    connect(cOption_, &QRadioButton::clicked, this, [this] { group_->showOutputWindow(); });
    connect(paletteToggle_, &LabelButton::clicked, this, &MainWindow::togglePalette);
}

// The palette's own "Close" hides it and leaves the caption alone.
void MainWindow::togglePalette() {
    if (paletteToggle_->text() == kOpenPalette) {
        group_->palette().show();
        paletteToggle_->setText(kClosePalette);
    } else {
        group_->palette().hide();
        paletteToggle_->setText(kOpenPalette);
    }
}

// "Preview (F5)" in the picture's context menu: the right button's, so that the left keeps
// colour picking to itself. F5 is among the keys.
void MainWindow::buildPreviewCommands() {
    pictureMenu_ = new QMenu(this);
    pictureMenu_->setObjectName(QStringLiteral("PictureMenu"));
    connect(pictureMenu_->addAction(QStringLiteral("Preview (F5)")), &QAction::triggered, this,
            [this] { group_->togglePreview(); });
    connect(pictureBox_, &PictureBox::contextMenuRequested, pictureMenu_,
            [this](QPoint at) { pictureMenu_->popup(at); });

    // What the preview is made of: the picture, the palette, the library and the mask.
    connect(pictureBox_, &PictureBox::pictureChanged, this, &MainWindow::refreshPreview);
    connect(genlibOption_, &QRadioButton::toggled, this, &MainWindow::refreshPreview);
    connect(maskCheck_, &QCheckBox::toggled, this, &MainWindow::refreshPreview);
}

void MainWindow::refreshPreview() {
    if (QWidget* preview = group_->preview().loaded()) {
        static_cast<PreviewWindow*>(preview)->refresh();
    }
}

void MainWindow::buildControls() {
    auto* outline = new RectangleShape(QStringLiteral("Shape1"), this);
    outline->fitToContainer();

    fileLine_ = makeTextBox("Text1", this, twipsRect(120, 120, 6735, 285), kButtonBackground);
    fileLine_->setReadOnly(true);
    // Neither read-only line takes the focus, so neither draws a focus frame; their text can
    // still be selected with the mouse.
    fileLine_->setFocusPolicy(Qt::NoFocus);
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
    paletteToggle_ = makeButton("Label4", kOpenPalette, this, twipsRect(5520, 2400, 1335, 255));

    statusLine_ = makeTextBox("Text2", this, twipsRect(120, 2760, 6735, 285), kButtonBackground);
    statusLine_->setReadOnly(true);
    statusLine_->setFocusPolicy(Qt::NoFocus);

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
    spriteName_->setValidator(new SpriteNameValidator(spriteName_));

    connect(openButton_, &LabelButton::clicked, this, &MainWindow::open);
    connect(aboutButton_, &LabelButton::clicked, this, &MainWindow::about);
    connect(createButton_, &LabelButton::clicked, this, &MainWindow::create);

    // Picking: while the status line reads a picking text, moves over the picture set the
    // palette slot and a click ends it.
    connect(pictureBox_, &PictureBox::mouseMoved, this,
            [this](int x, int y) { paletteWindow().pickAt(x, y); });
    connect(pictureBox_, &PictureBox::clicked, this, [this] { paletteWindow().endPicking(); });

    new HoverHighlight(*this, {{QStringLiteral("Label1"), QStringLiteral("Label2"),
                                QStringLiteral("Label3"), QStringLiteral("Label4")},
                               kButtonBackground,
                               {QStringLiteral("Form1"), QStringLiteral("Picture2"),
                                QStringLiteral("Picture10"), QStringLiteral("Text2")}});
}

QString MainWindow::fileLine() const { return fileLine_->text(); }

const PictureSurface& MainWindow::picture() const { return pictureBox_->surface(); }

QString MainWindow::statusText() const { return statusLine_->text(); }

// A message's first words say what happened, so the line shows its start however long it is
// (a line edit leaves its cursor, and its view, at the end), and the whole text as a tooltip.
void MainWindow::setStatusText(const QString& text) {
    statusLine_->setText(text);
    statusLine_->setCursorPosition(0);
    statusLine_->setToolTip(text);
}

void MainWindow::appendStatusText(const QString& text) {
    setStatusText(statusLine_->text() + text);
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

// The group built them with this window's factories.
OutputWindow& MainWindow::outputWindow() {
    return static_cast<OutputWindow&>(group_->output().get());
}

PaletteWindow& MainWindow::paletteWindow() {
    return static_cast<PaletteWindow&>(group_->palette().get());
}

// The group's keys work from any of its windows, whichever control has the focus, and not
// while a dialog is open; the label buttons keep their look and take no focus.
void MainWindow::buildKeys() {
    const struct {
        QKeySequence key;
        std::function<void()> command;
    } keys[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_O), [this] { open(); }},
        {QKeySequence(Qt::CTRL | Qt::Key_Return), [this] { create(); }},
        {QKeySequence(Qt::CTRL | Qt::Key_Enter), [this] { create(); }},  // on the keypad
        {QKeySequence(Qt::CTRL | Qt::Key_P), [this] { togglePalette(); }},
        {QKeySequence(Qt::Key_F1), [this] { about(); }},
        {QKeySequence(Qt::Key_F5), [this] { group_->togglePreview(); }},
        {QKeySequence(Qt::CTRL | Qt::Key_Q), [this] { close(); }},  // as "X"
    };
    for (const auto& [key, command] : keys) {
        auto* shortcut = new QShortcut(key, this);
        shortcut->setContext(Qt::ApplicationShortcut);
        connect(shortcut, &QShortcut::activated, this, command);
    }
}

void MainWindow::about() { AboutBox::run(*this); }

void MainWindow::create() {
    // The encoders process pending events once; a "Create!" among them would otherwise start a
    // second conversion inside the first.
    if (converting_) return;
    // A save of the picture that landed while the conversion ran is read once it is over.
    const auto reloadAfter = qScopeGuard([this] {
        if (std::exchange(reloadPending_, false)) reloadPicture();
    });
    const QScopedValueRollback<bool> oneAtATime(converting_, true);
    const BusyPointer busy(*this);

    if (fileLine().isEmpty()) {
        setStatusText(kNoPicture);
    } else if (binOption_->isChecked()) {
        // The last path chosen names its folder; before that the dialog starts in the picture's.
        createDialog_.folder = openDialog_.folder;
        const QString path =
            askSavePath(services_, this, createDialog_, kCreateFilter, kCreateFilterIndex);
        // A cancel or a No ends the command silently, the title bar as it was.
        if (path.isEmpty()) return;
        // A file that could not be written keeps the encoder's words for it, not " Done!".
        if (!encode(*host_, spriteKind(), outputForm(OutputFormat::Bin), {},
                    QFile::encodeName(path).toStdString())
                 .writeError) {
            appendStatusText(kDone);
        }
    } else {
        encode(*host_, spriteKind(), outputForm(outputFormat()), spriteName());
        appendStatusText(kDone);
        // Read again: "Do BIN" may have been chosen while the conversion let events through.
        if (!binOption_->isChecked()) group_->revealOutputWindow();
    }
    group_->titleBar().show();
}

// "X", or the window manager closing this window: the group has unloaded the title bar, the
// output and the palette windows, and the program ends.
void MainWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    emit closed();
}

void MainWindow::open() {
    openDialog_.filter = kOpenFilter;
    openDialog_.filterIndex = kOpenFilterIndex;
    const QString path = services_.runOpenDialog(this, openDialog_);
    if (path.isEmpty()) return;
    openFile(path);
}

void MainWindow::openFile(const QString& path) {
    loadFile(path, LoadKind::Open);
    // Watched whether it loaded or not: the paint program's next save is read as it lands.
    pictureWatch_->watch(path);
    openDialog_.folder = QFileInfo(path).absolutePath();
}

void MainWindow::reloadPicture() {
    // The conversion lets events through once; the picture it reads does not change under it.
    if (converting_) {
        reloadPending_ = true;
        return;
    }
    loadFile(pictureWatch_->path(), LoadKind::Reload);
}

void MainWindow::loadFile(const QString& path, LoadKind kind) {
    // The status text is the picking state: picking goes on over the new picture.
    const bool picking = kind == LoadKind::Reload && statusText().startsWith(qText(kPickingPrefix));
    const QString pickingText = statusText();
    fileLine_->setText(QStringLiteral(" ") + path);
    PictureLoadOptions options;
    options.fallback = decodeWithQt;
    options.open = openPicture_;
    PictureLoadResult loaded = loadPicture(QFile::encodeName(path).toStdString(), options);
    openDialog_.fileName.clear();  // the next open dialog starts with no name filled in
    setStatusText(QString());

    if (loaded.picture) {
        const QSize size(loaded.picture->surface.width(), loaded.picture->surface.height());
        pictureBox_->setPicture(std::move(*loaded.picture));
        setStatusText(picking ? pickingText
                              : QString::fromStdString(imageSizeText(size.width(), size.height())));
        return;
    }
    // Every other window takes a non-empty file line to mean a picture is there, so a file
    // that could not be loaded leaves neither.
    pictureBox_->clear();
    fileLine_->clear();
    const PictureError& error = *loaded.error;
    if (error.kind == PictureError::Kind::TooLarge) {
        setStatusText(qText(kInvalidPictureText));
    } else {
        setStatusText(QString::fromStdString(
            loadFailureText(QDir::toNativeSeparators(path).toStdString(), error.reason)));
    }
}

}  // namespace grivane
