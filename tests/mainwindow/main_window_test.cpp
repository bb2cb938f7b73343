// The main window: its controls, Open with every kind of file, the options, the encoders' host.
#include "mainwindow/main_window.h"

#include "conversion/sprite_encoder.h"
#include "conversion/sprite_layouts.h"
#include "conversion/sprite_text.h"
#include "mainwindow/picture_box.h"
#include "shell/label_button.h"
#include "shell/look.h"
#include "shell/panel.h"
#include "shell/rectangle_shape.h"
#include "shell/widget_color.h"
#include "support/ase_files.h"
#include "support/controls.h"
#include "support/main_window_probe.h"
#include "support/picture_files.h"
#include "support/qt_printers.h"
#include "support/scripted_platform_services.h"
#include "support/test_files.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace grivane {
namespace {

using testing::designGeometry;
using testing::named;

using test::readFile;
using test::writeFile;

using Kind = ScriptedPlatformServices::Kind;

// Pairs of caption and pattern separated by bars, compared as one exact string, closing bar
// included. The dialog's filterIndex counts pairs from 1, so the 2 expected in
// OpensPicturesOfEveryFormat is the Bitmap pair.
const QString kOpenFilter = QStringLiteral(
    "Tous les fichiers (*.*)|*.*|Bitmap (*.bmp)|*.bmp|Layered pictures "
    "(*.aseprite;*.ase)|*.aseprite;*.ase|");

// Columns of white, light grey, dark grey and black; a second row in reverse.
QImage greyPicture(int width, int height, QImage::Format format = QImage::Format_RGB32) {
    // Painted as RGB32 and converted only at the end, because setPixel takes a colour table index
    // instead of a colour once an image is Indexed8.
    QImage image(width, height, QImage::Format_RGB32);
    const QRgb greys[] = {0xFFFFFFFF, 0xFFC0C0C0, 0xFF808080, 0xFF000000};
    for (int y = 0; y < height; ++y) {
        // Even rows use greys[x % 4], odd rows greys[3 - x % 4]. The last pixel of a 7x3 picture
        // is (6, 2), so index 2 and dark grey; that of a 64x32 one is (63, 31), so 3 - 3 = 0 and
        // white. The corner colours expected below follow from this, so a change here changes them
        // too.
        for (int x = 0; x < width; ++x) image.setPixel(x, y, greys[(y % 2 ? 3 - x % 4 : x % 4)]);
    }
    return image.convertToFormat(format);
}

// Each test gets its own shown MainWindow, a temporary folder for its files and scripted services
// in place of real dialogs. A test queues the dialog's answer, clicks a control as a user would,
// and then reads the outcome both from the window's accessors and from the controls found by name.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes googletest skip the test body, so no test runs without a
        // folder to write in. TearDown still runs then, and resetting the null window does
        // nothing.
        ASSERT_TRUE(folder.isValid());
        window = std::make_unique<MainWindow>(services);
        window->show();
    }
    // The window goes first, while the services it was built with and the folder holding its open
    // file still exist.
    void TearDown() override { window.reset(); }

    QString pathOf(const QString& name) const { return folder.filePath(name); }
    // With a null format Qt picks the file type from the name's suffix. A failed save is recorded
    // but the path is returned all the same, so the test goes on and fails again at the load.
    QString saved(const QString& name, const QImage& image, const char* format = nullptr) {
        const QString path = pathOf(name);
        EXPECT_TRUE(image.save(path, format)) << name.toStdString();
        return path;
    }
    // Clicks "Open" with the dialog answering the path (empty: Cancel).
    void openWithDialogAnswer(const QString& path) {
        // The answer has to be queued before the click: Open asks for it while mouseClick is still
        // running, and the callers check the result straight afterwards without waiting.
        services.queueOpen(path);
        QTest::mouseClick(named<LabelButton>(*window, "Label1"), Qt::LeftButton);
    }
    // The state without a picture, used both for a fresh window and after a failed Open. The box
    // must be back at 240x128, which is also the largest size Open accepts, and not keep the size
    // of the picture it showed last.
    void expectNoPicture() const {
        EXPECT_TRUE(window->fileLine().isEmpty());
        EXPECT_TRUE(window->picture().isEmpty());
        EXPECT_TRUE(named<PictureBox>(*window, "Picture1")->surface().isEmpty());
        EXPECT_EQ(named<PictureBox>(*window, "Picture1")->size(), QSize(240, 128));
    }
    template <typename Widget>
    Widget* control(const char* name) const {
        // The search covers all descendants, so controls inside the panels are found too. The
        // result is null when no descendant has both this name and this type.
        return window->findChild<Widget*>(QString::fromLatin1(name));
    }

    QTemporaryDir folder;
    ScriptedPlatformServices services;
    // Declared after the services, so it would be destroyed before them even without the reset in
    // TearDown.
    std::unique_ptr<MainWindow> window;
};

TEST_F(MainWindowTest, EveryControlHasItsNamePlaceAndSize) {
    EXPECT_EQ(window->objectName(), QStringLiteral("Form1"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Grivane"));
    EXPECT_EQ(window->size(), QSize(465, 233));
    EXPECT_EQ(window->windowType(), Qt::Window) << "the one window in the task bar";
    EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(backgroundColor(*window), kWindowBackground);

    // A null caption means the control has no text to compare, while an empty one requires the
    // text to be empty.
    struct Control {
        const char* name;
        const char* container;
        QRect geometry;
        const char* caption;
    };
    // Positions count from the named container, not from the window. Shape2 is 119 pixels high in
    // a panel of 19, so Qt, which clips children to their parent, shows only a strip of it.
    const Control controls[] = {
        {"Text1", "Form1", QRect(8, 8, 449, 19), ""},
        {"Label1", "Form1", QRect(272, 32, 89, 17), "Open"},
        {"Label3", "Form1", QRect(368, 32, 89, 17), "About"},
        {"Picture10", "Form1", QRect(8, 32, 257, 145), nullptr},
        {"Picture1", "Picture10", QRect(8, 8, 240, 128), nullptr},
        {"Picture2", "Form1", QRect(272, 56, 89, 97), nullptr},
        {"Option1", "Picture2", QRect(8, 8, 73, 17), "Do BIN"},
        {"Option2", "Picture2", QRect(8, 40, 73, 17), "Do ASM"},
        {"Option3", "Picture2", QRect(8, 72, 73, 17), "Do C"},
        {"Picture3", "Form1", QRect(368, 56, 89, 97), nullptr},
        {"Option4", "Picture3", QRect(8, 8, 73, 17), "Genlib"},
        {"Option6", "Picture3", QRect(8, 40, 73, 17), "Graphlib"},
        {"Check1", "Picture3", QRect(8, 72, 73, 17), "Mask"},
        {"Label2", "Form1", QRect(272, 160, 89, 17), "Create!"},
        {"Label4", "Form1", QRect(368, 160, 89, 17), "Open Palette"},
        {"Text2", "Form1", QRect(8, 184, 449, 19), ""},
        {"Picture5", "Form1", QRect(8, 208, 449, 19), nullptr},
        {"Label5", "Picture5", QRect(8, 2, 73, 17), "Sprite name:"},
        {"Shape2", "Picture5", QRect(88, -1, 361, 119), nullptr},
        {"Text3", "Picture5", QRect(96, 2, 353, 19), "sprite"},
        {"Shape1", "Form1", QRect(0, 0, 465, 233), nullptr},
    };
    for (const Control& c : controls) {
        auto* widget = control<QWidget>(c.name);
        // Fatal, because the next line goes through the widget to its parent.
        ASSERT_NE(widget, nullptr) << c.name;
        EXPECT_EQ(widget->parentWidget()->objectName(), QString::fromLatin1(c.container)) << c.name;
        EXPECT_EQ(designGeometry(*widget), c.geometry) << c.name;
        if (!c.caption) continue;
        QString text;
        // QWidget has no text of its own, so each class that has one is tried; QAbstractButton
        // covers the radio buttons and the check box alike.
        if (auto* label = qobject_cast<QLabel*>(widget)) text = label->text();
        if (auto* box = qobject_cast<QLineEdit*>(widget)) text = box->text();
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) text = button->text();
        EXPECT_EQ(text, QString::fromUtf8(c.caption)) << c.name;
    }
}

TEST_F(MainWindowTest, ControlsHaveTheirLook) {
    for (const char* name : {"Label1", "Label2", "Label3", "Label4"}) {
        auto* button = control<LabelButton>(name);
        ASSERT_NE(button, nullptr) << name;
        EXPECT_EQ(backgroundColor(*button), kButtonBackground) << name;
    }
    for (const char* name : {"Picture10", "Picture2", "Picture3", "Picture5"}) {
        auto* panel = control<Panel>(name);
        ASSERT_NE(panel, nullptr) << name;
        EXPECT_EQ(backgroundColor(*panel), kButtonBackground) << name;
    }
    for (const char* name :
         {"Option1", "Option2", "Option3", "Option4", "Option6", "Check1", "Text1", "Text2"}) {
        EXPECT_EQ(backgroundColor(*control<QWidget>(name)), kButtonBackground) << name;
    }
    EXPECT_TRUE(control<QLineEdit>("Text1")->isReadOnly());
    EXPECT_TRUE(control<QLineEdit>("Text2")->isReadOnly());
    auto* name = control<QLineEdit>("Text3");
    EXPECT_FALSE(name->isReadOnly());
    EXPECT_FALSE(name->hasFrame());
    EXPECT_EQ(backgroundColor(*name), kWindowBackground);
    EXPECT_EQ(backgroundColor(*named<PictureBox>(*window, "Picture1")), kPictureBoxBackground);

    auto* caption = control<QLabel>("Label5");
    // Without a background fill of its own the label lets the panel's colour show through.
    EXPECT_FALSE(caption->autoFillBackground()) << "transparent";
    EXPECT_TRUE(caption->font().bold());
    auto* field = control<RectangleShape>("Shape2");
    EXPECT_EQ(field->fill(), kWindowBackground);
    EXPECT_EQ(field->outline(), 0);
    // Shape2 lies across the place of Text3, and Shape1 has the size of the whole window. Without
    // this attribute a shape stacked above a control would take the clicks meant for it.
    EXPECT_TRUE(field->testAttribute(Qt::WA_TransparentForMouseEvents));
    auto* outline = control<RectangleShape>("Shape1");
    // No value means no fill at all, which differs from the value 0, black. A filled Shape1 could
    // cover the controls, as it is as large as the window.
    EXPECT_EQ(outline->fill(), std::nullopt);
    EXPECT_TRUE(outline->testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST_F(MainWindowTest, StartsWithTheDesignValues) {
    expectNoPicture();
    EXPECT_TRUE(window->statusText().isEmpty());
    // The kind follows from the library options together with the mask box, the output format from
    // the other option group, so these two lines check the starting choice of both groups.
    EXPECT_EQ(window->spriteKind(), SpriteKind::Graphlib);
    EXPECT_EQ(window->outputFormat(), OutputFormat::Asm);
    EXPECT_FALSE(named<QCheckBox>(*window, "Check1")->isChecked());
    EXPECT_TRUE(named<QCheckBox>(*window, "Check1")->isEnabled());
    EXPECT_EQ(window->spriteName(), "sprite");
    EXPECT_TRUE(window->outputWindow().text().empty()) << "the group's output window";
}

// One row per kind of file the picture loader reads; each must end in the loaded state.
TEST_F(MainWindowTest, OpensPicturesOfEveryFormat) {
    // One opaque grey pixel among fully transparent ones. Both corners are transparent and must be
    // sampled as the box's background, not as the black in their colour channels.
    QImage transparent(3, 2, QImage::Format_ARGB32);
    transparent.fill(qRgba(0, 0, 0, 0));
    transparent.setPixel(1, 0, qRgba(0x80, 0x80, 0x80, 0xFF));
    const std::vector<QRgb> gifColors = {0xFFFFFFFF, 0xFFC0C0C0, 0xFF808080, 0xFF000000};
    // The pixels are colour indices, row by row: 0, 1, 2 above 3, 2, 1. Index 0 is the transparent
    // one, so the top left shows the box's background although its table entry is white; the
    // bottom right is index 1, light grey.
    writeFile(pathOf("grey.gif"), test::gifOf(3, 2, {0, 1, 2, 3, 2, 1}, 0, gifColors));
    // Three frames: the first is shown; its corners are the ground's white.
    const test::ase::Bytes walk = test::ase::bytesOf(test::ase::walkCycle(10, 4));
    writeFile(pathOf("walk.aseprite"),
              QByteArray(reinterpret_cast<const char*>(walk.data()), qsizetype(walk.size())));

    struct Case {
        QString path;
        QSize size;
        // Point(x, y) samples: one from each end of the picture.
        ColorValue topLeft;
        // A ColorValue has no alpha and keeps red in the low byte, the reverse of QRgb: 0xFF2468AC
        // becomes 0x00AC6824. The greys used here read the same in both orders.
        ColorValue bottomRight;
    };
    // The files are saved while this array is being built, so they exist before the first click.
    // The GIF has to stay the last row, because the checks after the loop read the picture that is
    // still open.
    const Case cases[] = {
        {saved("grey.bmp", greyPicture(64, 32)), {64, 32}, 0x00FFFFFF, 0x00FFFFFF},
        {saved("rgb.png", greyPicture(7, 3, QImage::Format_RGB888)),
         {7, 3},
         0x00FFFFFF,
         0x00808080},
        {saved("indexed.png", greyPicture(16, 2, QImage::Format_Indexed8)),
         {16, 2},
         0x00FFFFFF,
         0x00FFFFFF},
        {saved("alpha.png", transparent), {3, 2}, kPictureBoxBackground, kPictureBoxBackground},
        {pathOf("walk.aseprite"), {10, 4}, 0x00FFFFFF, 0x00FFFFFF},
        {pathOf("grey.gif"), {3, 2}, kPictureBoxBackground, 0x00C0C0C0},
    };
    for (const Case& c : cases) {
        openWithDialogAnswer(c.path);
        const std::string name = c.path.toStdString();
        EXPECT_EQ(window->fileLine(), QStringLiteral(" ") + c.path) << name;
        EXPECT_EQ(window->statusText(),
                  QStringLiteral(" Image %1x%2 (pixels).").arg(c.size.width()).arg(c.size.height()))
            << name;
        EXPECT_EQ(named<PictureBox>(*window, "Picture1")->size(), c.size)
            << "the box takes the picture's size";
        // pos() counts from the panel's outer corner, so the top left of contentsRect adds the
        // width of its border to the design offset of 8, 8.
        EXPECT_EQ(named<PictureBox>(*window, "Picture1")->pos(),
                  control<Panel>("Picture10")->contentsRect().topLeft() + QPoint(8, 8))
            << "at the top left of its frame";
        const PictureSurface& picture = window->picture();
        EXPECT_EQ(picture.width(), c.size.width()) << name;
        EXPECT_EQ(picture.Point(0, 0), c.topLeft) << name;
        EXPECT_EQ(picture.Point(c.size.width() - 1, c.size.height() - 1), c.bottomRight) << name;
        // Columns run from 0 to width - 1: in the 64 pixel wide bitmap 63 is the last, and 64 as
        // well as -1 must give kNoColor instead of a neighbouring or clamped pixel.
        EXPECT_EQ(picture.Point(c.size.width(), 0), kNoColor) << name;
        EXPECT_EQ(picture.Point(-1, 0), kNoColor) << name;
        // What the box shows is what Point samples.
        const QImage shown = named<PictureBox>(*window, "Picture1")->grab().toImage();
        EXPECT_EQ(toColorValue(QColor(shown.pixel(0, 0))), c.topLeft) << name;
    }
    // These two samples tell the rows and columns apart: (1, 0) is index 1, light grey, and (0, 1)
    // is index 3, black.
    EXPECT_EQ(window->picture().Point(1, 0), 0x00C0C0C0) << "the GIF's pixels in order";
    EXPECT_EQ(window->picture().Point(0, 1), 0x00000000);

    const auto dialogs = services.callsOf(Kind::OpenDialog);
    // One dialog for each row, so a click that asked twice or not at all is noticed here.
    ASSERT_EQ(dialogs.size(), std::size(cases));
    for (const auto& dialog : dialogs) {
        EXPECT_EQ(dialog.filter, kOpenFilter);
        EXPECT_EQ(dialog.filterIndex, 2) << "Bitmap (*.bmp) preselected";
        EXPECT_TRUE(dialog.fileName.isEmpty()) << "each dialog starts with no name";
        EXPECT_EQ(dialog.owner, window.get());
    }
}

TEST_F(MainWindowTest, SizeLimitsAreInclusiveAndARejectionRemovesTheOldPicture) {
    struct Case {
        QSize size;
        bool accepted;
    };
    // 241x10 breaks only the width limit, 10x129 only the height limit and 241x129 both. An
    // accepted picture comes before each rejected one, so that there is an old picture to remove.
    const Case cases[] = {
        {{240, 128}, true}, {{241, 10}, false}, {{240, 128}, true},
        {{10, 129}, false}, {{1, 1}, true},     {{241, 129}, false},
    };
    for (const Case& c : cases) {
        const QString name = QStringLiteral("%1x%2.bmp").arg(c.size.width()).arg(c.size.height());
        const QString path = saved(name, greyPicture(c.size.width(), c.size.height()));
        openWithDialogAnswer(path);
        if (c.accepted) {
            EXPECT_EQ(
                window->statusText(),
                QStringLiteral(" Image %1x%2 (pixels).").arg(c.size.width()).arg(c.size.height()));
            EXPECT_EQ(window->fileLine(), QStringLiteral(" ") + path);
            EXPECT_EQ(named<PictureBox>(*window, "Picture1")->size(), c.size);
        } else {
            EXPECT_EQ(window->statusText(), QStringLiteral(" Invalid picture"))
                << name.toStdString();
            expectNoPicture();
        }
    }
}

TEST_F(MainWindowTest, CancelChangesNothing) {
    const QString path = saved("kept.bmp", greyPicture(8, 4));
    openWithDialogAnswer(path);
    // A text that Open does not write itself, so a cancelled Open that wrote the size line again
    // would be noticed.
    window->setStatusText(QStringLiteral(" Choose color for Black"));
    // Taken as a copy, so the comparison below is with the pixels from before the dialog and not
    // with the window's current picture.
    const PictureSurface before = window->picture();

    openWithDialogAnswer(QString());
    EXPECT_EQ(window->fileLine(), QStringLiteral(" ") + path);
    EXPECT_EQ(window->statusText(), QStringLiteral(" Choose color for Black"));
    EXPECT_EQ(window->picture(), before);
    EXPECT_EQ(named<PictureBox>(*window, "Picture1")->size(), QSize(8, 4));
}

// A file that is no picture leaves no picture and an empty file line, whatever was there, and
// says why in the status line.
TEST_F(MainWindowTest, FilesThatAreNoPictureLeaveNoPictureAndSayWhy) {
    const QString good = saved("good.bmp", greyPicture(8, 4));
    // Read back from a saved file in a scope of its own, which closes the file before the damaged
    // copies are written.
    QByteArray png;
    {
        QFile file(saved("whole.png", greyPicture(20, 10)));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        png = file.readAll();
    }
    writeFile(pathOf("empty.bmp"), {});
    // The first half still begins with the PNG signature, so the file is recognised as a PNG and
    // fails for its missing data. text.bmp below fails the other way, with content that does not
    // match its suffix.
    writeFile(pathOf("truncated.png"), png.left(png.size() / 2));
    writeFile(pathOf("text.bmp"), "this is not a bitmap\n");
    QDir(folder.path()).mkdir(QStringLiteral("folder.bmp"));

    struct Case {
        const char* name;
        // Text that the reason must contain. Every string contains the empty one, so those rows
        // only require that there is a reason, which the length check below sees to.
        const char* reasonPart;
    };
    const Case cases[] = {
        {"empty.bmp", "empty"},      {"truncated.png", ""},           {"text.bmp", ""},
        {"folder.bmp", "directory"}, {"missing.bmp", "No such file"},
    };
    for (const Case& c : cases) {
        // The good picture is opened again for each row, otherwise from the second row on there
        // would be nothing left for the failure to remove.
        openWithDialogAnswer(good);
        ASSERT_FALSE(window->fileLine().isEmpty());
        const QString path = pathOf(QString::fromLatin1(c.name));
        openWithDialogAnswer(path);
        expectNoPicture();
        const QString status = window->statusText();
        EXPECT_TRUE(status.startsWith(QStringLiteral(" Could not load ") + path + u':'))
            << c.name << ": " << status.toStdString();
        EXPECT_TRUE(status.contains(QString::fromLatin1(c.reasonPart))) << status.toStdString();
        // More than three characters must follow the path: the colon already checked and at least
        // three others, so a bare colon and space do not pass as a reason.
        EXPECT_GT(status.size(), QStringLiteral(" Could not load ").size() + path.size() + 3)
            << "a reason follows";
    }
    EXPECT_TRUE(services.callsOf(Kind::Exclamation).empty()) << "reported in the status line only";
}

TEST_F(MainWindowTest, GenlibGreysTheMaskAndKeepsItsValue) {
    QTest::mouseClick(named<QCheckBox>(*window, "Check1"), Qt::LeftButton);
    ASSERT_TRUE(named<QCheckBox>(*window, "Check1")->isChecked());
    // The kind is worked out from two controls: Graphlib with the box checked is GraphlibMasked,
    // without it Graphlib, and Genlib is the same either way. The steps below go through these
    // combinations while the box keeps its own state.
    EXPECT_EQ(window->spriteKind(), SpriteKind::GraphlibMasked);

    QTest::mouseClick(named<QRadioButton>(*window, "Option4"), Qt::LeftButton);
    EXPECT_FALSE(named<QCheckBox>(*window, "Check1")->isEnabled());
    EXPECT_TRUE(named<QCheckBox>(*window, "Check1")->isChecked()) << "greyed, still checked";
    EXPECT_EQ(window->spriteKind(), SpriteKind::Genlib) << "the mask means nothing for Genlib";
    // Qt gives no mouse clicks to a disabled widget, so the check must survive; the return to
    // Graphlib below relies on it to give GraphlibMasked again.
    QTest::mouseClick(named<QCheckBox>(*window, "Check1"), Qt::LeftButton);
    EXPECT_TRUE(named<QCheckBox>(*window, "Check1")->isChecked()) << "a greyed box takes no clicks";

    QTest::mouseClick(named<QRadioButton>(*window, "Option6"), Qt::LeftButton);
    EXPECT_TRUE(named<QCheckBox>(*window, "Check1")->isEnabled());
    EXPECT_TRUE(named<QCheckBox>(*window, "Check1")->isChecked());
    EXPECT_EQ(window->spriteKind(), SpriteKind::GraphlibMasked);
    QTest::mouseClick(named<QCheckBox>(*window, "Check1"), Qt::LeftButton);
    EXPECT_EQ(window->spriteKind(), SpriteKind::Graphlib);
    EXPECT_FALSE(named<QRadioButton>(*window, "Option4")->isChecked()) << "one library at a time";
}

TEST_F(MainWindowTest, OutputFormatAndSpriteNameAreReadFromTheControls) {
    QTest::mouseClick(named<QRadioButton>(*window, "Option1"), Qt::LeftButton);
    EXPECT_EQ(window->outputFormat(), OutputFormat::Bin);
    // Qt makes radio buttons exclusive among those with the same parent. Options 1 to 3 sit in
    // Picture2 and options 4 and 6 in Picture3, so choosing a format leaves the library choice
    // alone.
    EXPECT_FALSE(named<QRadioButton>(*window, "Option2")->isChecked());
    QTest::mouseClick(named<QRadioButton>(*window, "Option3"), Qt::LeftButton);
    EXPECT_EQ(window->outputFormat(), OutputFormat::C);
    EXPECT_EQ(window->spriteKind(), SpriteKind::Graphlib) << "the groups are separate";

    auto* name = control<QLineEdit>("Text3");
    name->clear();
    QTest::keyClicks(name, QStringLiteral("h"));
    name->insert(QStringLiteral("\u00e9"));  // QTest types ASCII only
    QTest::keyClicks(name, QStringLiteral("ros 1"));
    // The name is handed out as UTF-8, so the accented letter counts as two bytes. The hex escape
    // ends before the r, which is no hex digit.
    EXPECT_EQ(window->spriteName(), "h\xC3\xA9ros 1");
}

TEST_F(MainWindowTest, PictureReportsMovesInPixelsAndClicks) {
    openWithDialogAnswer(saved("small.bmp", greyPicture(16, 8)));
    // The spies are attached after Open, so they record only what the mouse does from here on.
    QSignalSpy moves(named<PictureBox>(*window, "Picture1"), &PictureBox::mouseMoved);
    QSignalSpy clicks(named<PictureBox>(*window, "Picture1"), &PictureBox::clicked);

    // Without a pressed button Qt sends moves only to widgets with mouse tracking on, and picking
    // a colour by hovering depends on that.
    QTest::mouseMove(named<PictureBox>(*window, "Picture1"), QPoint(5, 3));  // no button held
    // At least one, since the platform may report a move more than once; the last one must carry
    // the final position. The box has the picture's size, so its coordinates are picture pixels.
    ASSERT_GE(moves.count(), 1);
    EXPECT_EQ(moves.last().at(0).toInt(), 5);
    EXPECT_EQ(moves.last().at(1).toInt(), 3);
    EXPECT_TRUE(clicks.isEmpty());

    QTest::mouseClick(named<PictureBox>(*window, "Picture1"), Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(clicks.count(), 1);
}

TEST_F(MainWindowTest, ConversionHostDrivesTheWindows) {
    ConversionHost& host = MainWindowProbe::conversionHost(*window);
    host.setStatus(" Creating sprit\xC3\xA9");
    // Appending adds to the line that setStatus wrote, and the UTF-8 bytes passed in must arrive
    // as one accented letter.
    host.appendStatus("...");
    EXPECT_EQ(window->statusText(), QStringLiteral(" Creating sprit\u00e9..."));

    EXPECT_EQ(host.readPalette(), PaletteSlots::defaults());
    // In the order white, light grey, dark grey, black. The four values all differ, so two slots
    // exchanged on the way from the dialog to readPalette would make the comparison fail.
    const PaletteSlots custom{0x00FFC0C0, 0x00FF8080, 0x00123456, 0x00000001};
    // Each swatch's "Palette" button, the colour dialog answering the slot's colour.
    window->togglePalette();
    // Only the first element names std::pair; the others are converted to the type deduced from
    // it.
    for (const auto& [button, color] : {std::pair{"Label1", custom.white},
                                        {"Label6", custom.lightGray},
                                        {"Label9", custom.darkGray},
                                        {"Label12", custom.black}}) {
        // One answer for each click, queued just before it, so that every button receives its own
        // slot's colour.
        services.queueColor(color);
        QTest::mouseClick(named<LabelButton>(window->paletteWindow(), button), Qt::LeftButton);
    }
    EXPECT_EQ(host.readPalette(), custom);

    bool ran = false;
    // A zero timer fires only when events are processed, so the flag stays false unless
    // processEvents does its work.
    QTimer::singleShot(0, window.get(), [&ran] { ran = true; });
    host.processEvents();
    EXPECT_TRUE(ran) << "pending events are processed";

    window->group().output().unload();  // as "Do BIN" leaves it
    // Unloading leaves the window to a deferred delete, which Qt carries out on return to an event
    // loop. The test runs none, so it sends these events itself; only then can isLoaded turn
    // false.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(window->group().output().isLoaded());
    // With the output window gone, setting its text has to load it again first, and loading must
    // not show it.
    host.setOutputText("a:\r\n");
    ASSERT_TRUE(window->group().output().isLoaded());
    EXPECT_FALSE(window->outputWindow().isVisible()) << "loaded hidden";
    EXPECT_EQ(window->outputWindow().text(), "a:\r\n");

    const std::string path = pathOf(QStringLiteral("sprite.bin")).toStdString();
    const std::uint8_t bytes[] = {1, 2, 3};
    // No value means the file was written; a value reports a failure.
    EXPECT_EQ(host.writeSpriteFile(path, bytes), std::nullopt);
    QFile written(QString::fromStdString(path));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // The length is given explicitly so that exactly these three bytes are compared, with nothing
    // added before or after them.
    EXPECT_EQ(written.readAll(), QByteArray("\x01\x02\x03", 3));
    // The folders in this path do not exist, and writing is expected to report that and not to
    // create them.
    EXPECT_TRUE(
        host.writeSpriteFile(pathOf(QStringLiteral("no/such/folder.bin")).toStdString(), bytes)
            .has_value());
}

// An encoder run against the window: the loaded picture in, the text in the output window.
TEST_F(MainWindowTest, AnEncoderReadsThePictureAndFillsTheOutputWindow) {
    openWithDialogAnswer(saved("sprite.bmp", greyPicture(12, 3)));
    // The kind, format and name come from the untouched controls, so they are Graphlib, Asm and
    // "sprite"; the encoder gets the picture and the palette through the host.
    encodeText(MainWindowProbe::conversionHost(*window), window->spriteKind(),
               window->outputFormat(), window->spriteName());
    // Built directly from the same picture with the starting options and default palette. The test
    // therefore checks that the window passes its picture, palette and text on unchanged, not that
    // the encoding itself is right.
    const std::string expected = spriteText(SpriteKind::Graphlib, window->picture(),
                                            PaletteSlots::defaults(), OutputFormat::Asm, "sprite");
    EXPECT_EQ(window->outputWindow().text(), expected);
    EXPECT_FALSE(window->statusText().isEmpty());
}

}  // namespace
}  // namespace grivane
