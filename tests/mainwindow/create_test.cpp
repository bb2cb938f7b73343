// "Create!" on the real main window: the one encoder the options select, the save dialog and
// the overwrite question, the status line, the busy pointer, one conversion at a time, and the
// palette picked from the picture.
#include "conversion/sprite_layouts.h"
#include "conversion/sprite_text.h"
#include "conversion/status_texts.h"
#include "mainwindow/main_window.h"
#include "mainwindow/picture_box.h"
#include "palette/palette_window.h"
#include "shell/busy_pointer.h"
#include "shell/label_button.h"
#include "shell/look.h"
#include "shell/title_bar.h"
#include "support/controls.h"
#include "support/qt_printers.h"
#include "support/scripted_platform_services.h"

#include <memory>
#include <string>
#include <vector>

#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace grivane {
namespace {

using testing::named;

using Kind = ScriptedPlatformServices::Kind;

// The palette the tests set, and a picture 12 pixels wide (padded for every kind) drawn in it,
// with one pixel of a colour outside it for the mask.
const PaletteSlots kPalette{0x00E0F0F0, 0x00A0B0B0, 0x00506060, 0x00101010};
constexpr ColorValue kStray = 0x000000FF;

QImage pictureInPalette() {
    const ColorValue colors[] = {kPalette.white, kPalette.lightGray, kPalette.darkGray,
                                 kPalette.black};
    QImage image(12, 3, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const ColorValue c = (x == 5 && y == 1) ? kStray : colors[(x + 2 * y) % 4];
            image.setPixel(x, y, qRgb(redOf(c), greenOf(c), blueOf(c)));
        }
    }
    return image;
}

QByteArray contentsOf(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

QByteArray asBytes(const std::vector<std::uint8_t>& bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<qsizetype>(bytes.size()));
}

// The dialogs also note which pointer the main window shows while they are open.
class PointerWatchingServices : public ScriptedPlatformServices {
public:
    QString runSaveDialog(QWidget* owner, FileDialogState& state) override {
        note();
        return ScriptedPlatformServices::runSaveDialog(owner, state);
    }
    Answer askYesNo(QWidget* owner, const QString& text) override {
        note();
        return ScriptedPlatformServices::askYesNo(owner, text);
    }
    void note() {
        if (watched) seen.push_back(watched->cursor().shape());
    }

    QWidget* watched = nullptr;
    std::vector<Qt::CursorShape> seen;
};

class CreateTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        window = std::make_unique<MainWindow>(services);
        services.watched = window.get();
        window->show();
        QCoreApplication::processEvents();

        // The four "Palette" buttons, White to Black, through the colour dialog.
        for (const auto& [button, color] :
             {std::pair{"Label1", kPalette.white}, std::pair{"Label6", kPalette.lightGray},
              std::pair{"Label9", kPalette.darkGray}, std::pair{"Label12", kPalette.black}}) {
            services.queueColor(color);
            QTest::mouseClick(paletteButton(button), Qt::LeftButton);
        }
        ASSERT_EQ(window->paletteWindow().paletteSlots(), kPalette);
    }
    void TearDown() override {
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    LabelButton* paletteButton(const char* name) {
        return window->paletteWindow().findChild<LabelButton*>(QString::fromLatin1(name));
    }
    QString pathOf(const char* name) const { return folder.filePath(QString::fromLatin1(name)); }

    void openPicture() {
        const QString path = pathOf("picture.bmp");
        ASSERT_TRUE(pictureInPalette().save(path));
        services.queueOpen(path);
        window->open();
        ASSERT_EQ(window->statusText(), QStringLiteral(" Image 12x3 (pixels)."));
    }

    void choose(SpriteKind library, bool mask, OutputFormat format) {
        QTest::mouseClick(library == SpriteKind::Genlib ? named<QRadioButton>(*window, "Option4")
                                                        : named<QRadioButton>(*window, "Option6"),
                          Qt::LeftButton);
        named<QCheckBox>(*window, "Check1")->setChecked(mask);  // kept, greyed, under Genlib
        QRadioButton* option = format == OutputFormat::Bin ? named<QRadioButton>(*window, "Option1")
                               : format == OutputFormat::C
                                   ? named<QRadioButton>(*window, "Option3")
                                   : named<QRadioButton>(*window, "Option2");
        QTest::mouseClick(option, Qt::LeftButton);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The title bar is taken away first, so that its return shows the command brought it.
    void create() {
        window->group().titleBar().unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTest::mouseClick(named<LabelButton>(*window, "Label2"), Qt::LeftButton);
    }
    bool titleBarShown() const {
        return window->group().titleBar().isLoaded() &&
               window->group().titleBar().loaded()->isVisible();
    }
    void expectDefaultPointer(const char* when) const {
        EXPECT_EQ(window->cursor().shape(), Qt::ArrowCursor) << when;
    }

    QTemporaryDir folder;
    PointerWatchingServices services;
    std::unique_ptr<MainWindow> window;
};

// Each row runs exactly the encoder its options select; "Mask" means nothing with Genlib.
TEST_F(CreateTest, EachChoiceRunsItsOneEncoder) {
    struct Case {
        const char* file;
        SpriteKind library;
        bool mask;
        OutputFormat format;
        SpriteKind expected;
    };
    const Case cases[] = {
        {"genlib.bin", SpriteKind::Genlib, false, OutputFormat::Bin, SpriteKind::Genlib},
        {"graphlib.bin", SpriteKind::Graphlib, false, OutputFormat::Bin, SpriteKind::Graphlib},
        {"masked.bin", SpriteKind::Graphlib, true, OutputFormat::Bin, SpriteKind::GraphlibMasked},
        {"genlib-mask.bin", SpriteKind::Genlib, true, OutputFormat::Bin, SpriteKind::Genlib},
        {nullptr, SpriteKind::Genlib, false, OutputFormat::Asm, SpriteKind::Genlib},
        {nullptr, SpriteKind::Genlib, false, OutputFormat::C, SpriteKind::Genlib},
        {nullptr, SpriteKind::Graphlib, false, OutputFormat::Asm, SpriteKind::Graphlib},
        {nullptr, SpriteKind::Graphlib, false, OutputFormat::C, SpriteKind::Graphlib},
        {nullptr, SpriteKind::Graphlib, true, OutputFormat::Asm, SpriteKind::GraphlibMasked},
        {nullptr, SpriteKind::Graphlib, true, OutputFormat::C, SpriteKind::GraphlibMasked},
        {nullptr, SpriteKind::Genlib, true, OutputFormat::C, SpriteKind::Genlib},
    };
    openPicture();
    const PictureSurface& picture = window->picture();
    int row = 0;
    for (const Case& c : cases) {
        const std::string what = "row " + std::to_string(++row);
        choose(c.library, c.mask, c.format);
        const std::size_t callsBefore = services.calls().size();
        const std::string path = c.file ? pathOf(c.file).toStdString() : std::string();
        if (c.file) services.queueSave(QString::fromStdString(path));

        create();

        // 12 pixels fill no whole group of 8 or 16: every kind announces its padding.
        EXPECT_EQ(window->statusText().toStdString(), std::string(widthText(c.expected, c.format)) +
                                                          creatingText(c.expected, c.format, path) +
                                                          " Done!")
            << what;
        if (c.file) {
            ASSERT_EQ(services.calls().size(), callsBefore + 1) << what << ": the save dialog";
            const auto& dialog = services.calls().back();
            EXPECT_EQ(dialog.kind, Kind::SaveDialog);
            EXPECT_EQ(dialog.filter, QStringLiteral("All files (*.*)|*.*|Binary(*.bin)|*.bin|"));
            EXPECT_EQ(dialog.filterIndex, 2) << "Binary(*.bin) preselected";
            EXPECT_EQ(dialog.owner, window.get());
            EXPECT_EQ(contentsOf(QString::fromStdString(path)),
                      asBytes(spriteBytes(c.expected, picture, kPalette)))
                << what;
            EXPECT_FALSE(window->group().output().isLoaded()) << what << ": not shown for BIN";
        } else {
            EXPECT_EQ(services.calls().size(), callsBefore) << what << ": no dialog, no question";
            ASSERT_TRUE(window->group().output().isLoaded()) << what;
            EXPECT_TRUE(window->outputWindow().isVisible()) << what;
            EXPECT_EQ(window->outputWindow().text(),
                      spriteText(c.expected, picture, kPalette, c.format, "sprite"))
                << what;
        }
        EXPECT_TRUE(titleBarShown()) << what;
        expectDefaultPointer(what.c_str());
    }
    // The masked BIN file is longer than the plain Graphlib one by its two mask planes; the
    // Genlib file with "Mask" checked is the plain Genlib file.
    EXPECT_EQ(contentsOf(pathOf("genlib-mask.bin")), contentsOf(pathOf("genlib.bin")));
    EXPECT_GT(contentsOf(pathOf("masked.bin")).size(), contentsOf(pathOf("graphlib.bin")).size());
}

// The dialog proposes the last path; an existing file is only replaced after a Yes, and a No
// ends the command silently with the file as it was, byte for byte.
TEST_F(CreateTest, TheSavedPathIsProposedAgainAndNoLeavesTheFileAlone) {
    openPicture();
    choose(SpriteKind::Graphlib, false, OutputFormat::Bin);
    const QString path = pathOf("sprite.bin");
    services.queueSave(path);
    create();
    EXPECT_TRUE(services.callsOf(Kind::YesNo).empty()) << "no question for a new file";
    EXPECT_TRUE(services.calls().back().fileName.isEmpty()) << "nothing proposed the first time";

    const QByteArray kept("not a sprite\r\n\0\xFF", 16);
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(kept);
    }
    window->setStatusText(QStringLiteral(" before"));
    services.queueSave(path);
    services.queueAnswer(Answer::No);
    create();
    EXPECT_EQ(services.callsOf(Kind::SaveDialog).back().fileName, path) << "proposed again";
    const auto questions = services.callsOf(Kind::YesNo);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].text, QStringLiteral("Overwrite existing file?"));
    EXPECT_EQ(contentsOf(path), kept);
    EXPECT_EQ(window->statusText(), QStringLiteral(" before"));
    EXPECT_FALSE(titleBarShown()) << "an early end shows no title bar";
    expectDefaultPointer("after No");

    services.queueSave(path);
    services.queueAnswer(Answer::Yes);
    create();
    EXPECT_EQ(contentsOf(path),
              asBytes(spriteBytes(SpriteKind::Graphlib, window->picture(), kPalette)));
    EXPECT_TRUE(window->statusText().endsWith(QStringLiteral(" Done!")));
    EXPECT_TRUE(titleBarShown());
}

TEST_F(CreateTest, CancellingTheSaveDialogEndsSilently) {
    openPicture();
    choose(SpriteKind::Genlib, false, OutputFormat::Bin);
    services.queueSave(QString());
    create();
    EXPECT_EQ(window->statusText(), QStringLiteral(" Image 12x3 (pixels)."));
    EXPECT_TRUE(services.callsOf(Kind::YesNo).empty());
    EXPECT_FALSE(titleBarShown());
    expectDefaultPointer("after Cancel");
}

// The sprite file output leaves the old file and its words in the status line; " Done!" would
// report a success that did not happen.
TEST_F(CreateTest, AFileThatCouldNotBeWrittenGetsNoDone) {
    openPicture();
    choose(SpriteKind::Graphlib, true, OutputFormat::Bin);
    const QString path = pathOf("no such folder/sprite.bin");
    services.queueSave(path);
    create();
    const QString status = window->statusText();
    EXPECT_TRUE(status.startsWith(QStringLiteral(" Could not write ") + path + u':'))
        << status.toStdString();
    EXPECT_FALSE(status.contains(QStringLiteral("Done!"))) << status.toStdString();
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(titleBarShown());
    expectDefaultPointer("after the failed write");
}

TEST_F(CreateTest, WithoutAPictureNoDialogOpens) {
    for (OutputFormat format : {OutputFormat::Bin, OutputFormat::Asm, OutputFormat::C}) {
        choose(SpriteKind::Graphlib, false, format);
        window->setStatusText(QStringLiteral(" something"));
        create();
        EXPECT_EQ(window->statusText(), QStringLiteral(" No picture in picture box"));
        EXPECT_TRUE(titleBarShown());
        expectDefaultPointer("without a picture");
        if (format != OutputFormat::Bin) {
            EXPECT_TRUE(window->outputWindow().text().empty());
        }
    }
    EXPECT_EQ(services.calls().size(), 4u) << "only the palette's colour dialogs";
}

// The program icon is the pointer from the press to the end: in the dialogs, in the question
// and while the conversion lets events through.
TEST_F(CreateTest, ThePointerIsTheIconWhileTheCommandRuns) {
    openPicture();
    choose(SpriteKind::Genlib, false, OutputFormat::Bin);
    const QString path = pathOf("busy.bin");
    QFile(path).open(QIODevice::WriteOnly);
    services.queueSave(path);
    services.queueAnswer(Answer::Yes);
    QTimer::singleShot(0, window.get(), [this] { services.note(); });
    QPixmap during;
    QTimer::singleShot(0, window.get(), [&] { during = window->cursor().pixmap(); });
    create();
    EXPECT_EQ(services.seen, std::vector<Qt::CursorShape>(3, Qt::BitmapCursor))
        << "save dialog, question, events";
    EXPECT_EQ(during.toImage(), busyCursor().pixmap().toImage());
    EXPECT_EQ(busyCursor().pixmap().size(), QSize(32, 32));
    EXPECT_TRUE(window->statusText().endsWith(QStringLiteral(" Done!")));
    expectDefaultPointer("after the conversion");
}

// The conversion processes pending events once; a "Create!" waiting among them must not start
// a second conversion inside the first (its save dialog would be an unexpected call).
TEST_F(CreateTest, CreatePressedDuringAConversionRunsNothing) {
    openPicture();
    for (OutputFormat format : {OutputFormat::Bin, OutputFormat::Asm}) {
        choose(SpriteKind::Graphlib, false, format);
        const QString path = pathOf("once.bin");
        if (format == OutputFormat::Bin) services.queueSave(path);
        bool pressed = false;
        QTimer::singleShot(0, window.get(), [&] {
            QTest::mouseClick(named<LabelButton>(*window, "Label2"), Qt::LeftButton);
            pressed = true;
        });
        const std::size_t callsBefore = services.calls().size();
        create();
        ASSERT_TRUE(pressed) << "the second press came during the conversion";
        EXPECT_EQ(services.calls().size(), callsBefore + (format == OutputFormat::Bin ? 1 : 0));
        EXPECT_EQ(window->statusText().count(QStringLiteral("Done!")), 1)
            << window->statusText().toStdString();
        expectDefaultPointer("after the guarded conversion");
    }
    // The guard is gone with the conversion: the next press converts.
    window->setStatusText(QString());
    create();
    EXPECT_TRUE(window->statusText().endsWith(QStringLiteral(" Done!")));
}

// The output form is read again before the output window is shown: a "Do BIN" chosen while the
// conversion let events through leaves the window hidden.
TEST_F(CreateTest, DoBinChosenDuringATextConversionKeepsTheOutputWindowHidden) {
    openPicture();
    choose(SpriteKind::Graphlib, false, OutputFormat::Asm);
    QTimer::singleShot(0, window.get(), [this] {
        QTest::mouseClick(named<QRadioButton>(*window, "Option1"), Qt::LeftButton);
    });
    create();
    ASSERT_TRUE(named<QRadioButton>(*window, "Option1")->isChecked());
    EXPECT_TRUE(window->statusText().endsWith(QStringLiteral(" Done!")));
    EXPECT_FALSE(window->group().output().isLoaded() && window->outputWindow().isVisible());
}

// Picking over the real main window sets the palette window's slot, and the next conversion
// reads it.
TEST_F(CreateTest, PickingFromThePictureFeedsTheConversion) {
    openPicture();
    QTest::mouseClick(named<LabelButton>(*window, "Label4"), Qt::LeftButton);
    QTest::mouseClick(paletteButton("Label10"), Qt::LeftButton);  // Dark Gray's "Picture"
    ASSERT_EQ(window->statusText(), QStringLiteral(" Choose color for Dark Gray"));
    QTest::mouseMove(named<PictureBox>(*window, "Picture1"), QPoint(3, 0));
    EXPECT_EQ(window->paletteWindow().paletteSlots().darkGray, kPalette.black);
    QTest::mouseMove(named<PictureBox>(*window, "Picture1"), QPoint(5, 1));
    EXPECT_EQ(window->paletteWindow().paletteSlots().darkGray, kStray);
    QTest::mouseClick(named<PictureBox>(*window, "Picture1"), Qt::LeftButton, {}, QPoint(5, 1));
    EXPECT_EQ(window->statusText(), QStringLiteral(" Done!"));
    QTest::mouseMove(named<PictureBox>(*window, "Picture1"), QPoint(0, 0));

    PaletteSlots picked = kPalette;
    picked.darkGray = kStray;
    EXPECT_EQ(window->paletteWindow().paletteSlots(), picked);
    choose(SpriteKind::Graphlib, true, OutputFormat::C);
    create();
    EXPECT_EQ(window->outputWindow().text(),
              spriteText(SpriteKind::GraphlibMasked, window->picture(), picked, OutputFormat::C,
                         "sprite"));
}

// The name goes into the text verbatim, so a line end in it would put a line of its own into the
// text: the name box drops control characters, typed, inserted or pasted, and keeps the rest.
TEST_F(CreateTest, TheNameBoxTakesNoControlCharacters) {
    auto* nameBox = named<QLineEdit>(*window, "Text3");
    nameBox->clear();
    nameBox->insert(QStringLiteral("he\nro = {};\r\n\tint x\x1b[2J\x7f"));
    EXPECT_EQ(nameBox->text(), QStringLiteral("hero = {};int x[2J"));

    nameBox->clear();
    QGuiApplication::clipboard()->setText(QStringLiteral("ship\n\x01_dark"));
    nameBox->setFocus();
    nameBox->paste();
    QTest::keyClicks(nameBox, QStringLiteral("!"));
    EXPECT_EQ(nameBox->text(), QStringLiteral("ship_dark!"));
    EXPECT_EQ(nameBox->cursorPosition(), 10);

    openPicture();
    choose(SpriteKind::Genlib, false, OutputFormat::Asm);
    create();
    EXPECT_TRUE(window->outputWindow().text().starts_with("ship_dark!:\r\n"))
        << window->outputWindow().text();
}

}  // namespace
}  // namespace grivane
