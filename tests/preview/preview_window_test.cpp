// The preview window in the real group: F5 and the picture's menu, its place as the group
// moves, the pixels and the count line for each kind, and every change that redraws it.
#include "preview/preview_window.h"

#include "mainwindow/main_window.h"
#include "mainwindow/picture_box.h"
#include "palette/palette_window.h"
#include "shell/label_button.h"
#include "support/controls.h"
#include "support/qt_printers.h"
#include "support/scripted_platform_services.h"

#include <functional>
#include <memory>
#include <string>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace grivane {
namespace {

using testing::named;

constexpr QRgb kWhite = 0xFFFFFFFF, kLight = 0xFFAAAAAA, kDark = 0xFF555555, kBlack = 0xFF000000;
constexpr QRgb kRed = 0xFFFF0000, kCheckLight = 0xFFFFFFFF, kCheckDark = 0xFFDDDDDD;
constexpr QRgb kStray = 0xFF123456;

// 13 x 2 in the default palette: row 0 White, Light Gray, Dark Gray, Black, then the stray
// colour at x = 4, then White; row 1 all Black. Padded to 16 in every kind.
QImage pictureWithOneStray() {
    QImage image(13, 2, QImage::Format_RGB32);
    image.fill(0xFFFFFFFF);
    const QRgb row0[] = {0xFFFFFFFF, 0xFFC0C0C0, 0xFF808080, 0xFF000000, kStray};
    for (int x = 0; x < 5; ++x) image.setPixel(x, 0, row0[x]);
    for (int x = 0; x < 13; ++x) image.setPixel(x, 1, 0xFF000000);
    return image;
}

void flushUnloads() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

class PreviewWindowTest : public ::testing::Test {
public:  // the steps of the tables below take the fixture's actions
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        window = std::make_unique<MainWindow>(services);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void TearDown() override {
        window.reset();
        flushUnloads();
    }

    void open(const QImage& image, bool accepted = true) {
        const QString path = folder.filePath(QStringLiteral("picture.png"));
        ASSERT_TRUE(image.save(path));
        services.queueOpen(path);
        QTest::mouseClick(named<LabelButton>(*window, "Label1"), Qt::LeftButton);
        ASSERT_EQ(window->fileLine().isEmpty(), !accepted);
    }
    void pressF5() { QTest::keyClick(window.get(), Qt::Key_F5); }

    // The preview window if it is loaded and shown.
    PreviewWindow* shownPreview() {
        auto* preview = static_cast<PreviewWindow*>(window->group().preview().loaded());
        return preview && preview->isVisible() ? preview : nullptr;
    }
    PreviewWindow& showPreview() {
        if (!shownPreview()) pressF5();
        PreviewWindow* preview = shownPreview();
        if (!preview) throw std::runtime_error("F5 showed no preview");
        return *preview;
    }
    QString countLine() { return named<QLabel>(showPreview(), "Label1")->text(); }
    // The screen pixel of the preview window over the sprite's pixel (x, y), at the scale the
    // preview drew it.
    QRgb spritePixel(int x, int y, int dx = 0, int dy = 0) {
        PreviewWindow& preview = showPreview();
        const int scale = preview.preview().scale;
        return preview.grab().toImage().pixel(8 + scale * x + dx, 8 + scale * y + dy);
    }

    PictureBox* picture() { return named<PictureBox>(*window, "Picture1"); }
    // Through the window system, as the platform delivers it, so that Qt makes the context
    // menu event of a right button.
    void rightClickOnPicture(QPoint at) {
        const QPoint inWindow = picture()->mapTo(window.get(), at);
        QTest::mouseClick(window->windowHandle(), Qt::RightButton, {}, inWindow);
    }
    QMenu* openMenu() { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }

    LabelButton* paletteButton(const char* name) {
        return named<LabelButton>(window->paletteWindow(), name);
    }

    QTemporaryDir folder;
    ScriptedPlatformServices services;
    std::unique_ptr<MainWindow> window;
};

TEST_F(PreviewWindowTest, HiddenAtStartAndF5ShowsAndHidesIt) {
    EXPECT_EQ(shownPreview(), nullptr);
    pressF5();
    PreviewWindow* preview = shownPreview();
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->objectName(), QStringLiteral("FormPreview"));
    EXPECT_EQ(preview->windowTitle(), QStringLiteral("Grivane preview"));
    EXPECT_EQ(preview->windowType(), Qt::Tool) << "no task bar entry";
    EXPECT_TRUE(preview->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(preview->size(), QSize(496, 300));
    const QImage drawn = preview->grab().toImage();
    EXPECT_EQ(drawn.pixel(0, 0), kBlack) << "outline";
    EXPECT_EQ(drawn.pixel(495, 299), kBlack) << "outline";
    EXPECT_EQ(drawn.pixel(1, 1), 0xFFC0C0FFu) << "the windows' ground, &H00FFC0C0&";
    EXPECT_EQ(drawn.pixel(20, 20), 0xFFC0C0FFu) << "no picture: the area is empty";
    EXPECT_EQ(countLine(), QStringLiteral("No picture."));
    EXPECT_EQ(named<QLabel>(*preview, "Label1")->geometry().topLeft(), QPoint(8, 272));

    pressF5();
    EXPECT_EQ(shownPreview(), nullptr);
    pressF5();
    EXPECT_NE(shownPreview(), nullptr) << "and again";
}

TEST_F(PreviewWindowTest, ThePicturesMenuTogglesItAndTheRightButtonLeavesPickingAlone) {
    open(pictureWithOneStray());
    const QString before = window->statusText();

    rightClickOnPicture({2, 1});
    QMenu* menu = openMenu();
    ASSERT_NE(menu, nullptr) << "the right button opens the picture's menu";
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions().first()->text(), QStringLiteral("Preview (F5)"));
    EXPECT_EQ(window->statusText(), before) << "no picking started, nothing ended";
    menu->actions().first()->trigger();
    menu->close();
    EXPECT_NE(shownPreview(), nullptr);

    // During picking: the right button neither ends it nor takes a colour; the swatch still
    // follows the pointer, and the left button ends it.
    QTest::mouseClick(paletteButton("Label13"), Qt::LeftButton);  // "Picture" for Black
    const QString picking = window->statusText();
    ASSERT_EQ(picking, QStringLiteral(" Choose color for Black"));
    rightClickOnPicture({4, 0});
    ASSERT_NE(openMenu(), nullptr);
    openMenu()->actions().first()->trigger();
    openMenu()->close();
    EXPECT_EQ(shownPreview(), nullptr) << "the menu hides it again";
    EXPECT_EQ(window->statusText(), picking) << "picking goes on";
    // Straight to the box, with no menu in the way: only the left button clicks it.
    QTest::mouseClick(picture(), Qt::RightButton, {}, {4, 0});
    QTest::mouseClick(picture(), Qt::MiddleButton, {}, {4, 0});
    EXPECT_EQ(window->statusText(), picking) << "the other buttons leave picking alone";
    QTest::mouseMove(picture(), {4, 0});
    EXPECT_EQ(window->paletteWindow().paletteSlots().black, 0x00563412);
    QTest::mouseClick(picture(), Qt::LeftButton, {}, {4, 0});
    EXPECT_EQ(window->statusText(), QStringLiteral(" Done!"));
}

// Seven pixels below the output window's bottom edge, at its left edge, whatever the output
// window is doing, through a drag, "-" and the restore.
TEST_F(PreviewWindowTest, StandsUnderTheOutputWindowAndFollowsTheGroup) {
    PreviewWindow& preview = showPreview();
    const auto expectUnderOutput = [&](const char* when) {
        const QRect output(window->frameGeometry().topRight() + QPoint(1 + 7, -24),
                           QSize(281, 257));
        EXPECT_EQ(preview.pos(), QPoint(output.left(), output.bottom() + 1 + 7)) << when;
        if (window->group().output().isLoaded() && window->outputWindow().isVisible()) {
            EXPECT_EQ(preview.pos(),
                      window->outputWindow().geometry().bottomLeft() + QPoint(0, 1 + 7))
                << when;
        }
    };
    expectUnderOutput("at start");
    EXPECT_EQ(preview.pos(), QPoint(79 + 465 + 7, 162 + 240));

    QLabel* caption = named<QLabel>(window->group().titleBar().get(), "Label2");
    QTest::mousePress(caption, Qt::LeftButton, {}, {100, 8});
    QTest::mouseMove(caption, {130, 48});
    QTest::mouseRelease(caption, Qt::LeftButton, {}, {130, 48});
    EXPECT_EQ(window->pos(), QPoint(79 + 30, 162 + 40));
    expectUnderOutput("after a drag");

    QTest::mouseClick(named<QRadioButton>(*window, "Option1"), Qt::LeftButton);  // "Do BIN"
    flushUnloads();
    QTest::mousePress(caption, Qt::LeftButton, {}, {100, 8});
    QTest::mouseMove(caption, {90, 18});
    QTest::mouseRelease(caption, Qt::LeftButton, {}, {90, 18});
    expectUnderOutput("dragged with the output window unloaded");
    EXPECT_TRUE(preview.isVisible());

    QTest::mouseClick(named<LabelButton>(window->group().titleBar().get(), "Label3"),
                      Qt::LeftButton);  // "-"
    flushUnloads();
    EXPECT_FALSE(preview.isVisible()) << "hidden with the group";
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    QCoreApplication::processEvents();
    EXPECT_TRUE(preview.isVisible()) << "back with the restore";
    expectUnderOutput("after the restore");

    pressF5();
    QTest::mouseClick(named<LabelButton>(window->group().titleBar().get(), "Label3"),
                      Qt::LeftButton);
    flushUnloads();
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    QCoreApplication::processEvents();
    EXPECT_FALSE(preview.isVisible()) << "a closed preview stays closed after the restore";
}

// The greys of the sprite, red where the picture's colour is in no slot, and the masked kind's
// transparent padding as the checkerboard; the 16 x 2 sprite fits at 30 x 30 a pixel. In the
// masked kind a single colour in no slot is the key: transparent, as the checkerboard, and no
// stray.
TEST_F(PreviewWindowTest, DrawsEachKindWithTheStrayPixelInRed) {
    open(pictureWithOneStray());
    constexpr int s = 30;
    const QString oneStray = QStringLiteral("1 pixel matches no palette colour.");
    const QString allMatch = QStringLiteral("All pixels match the palette.");
    struct Case {
        const char* what;
        const char* library;
        bool mask;
        QRgb padding13, padding13On, padding14, padding15;  // in the padding
        QRgb strayShows;                                    // sprite pixel (4, 0)
        const QString& line;
    };
    const Case cases[] = {
        {"Genlib", "Option4", true, kWhite, kWhite, kWhite, kWhite, kRed, oneStray},
        {"Graphlib", "Option6", false, kWhite, kWhite, kWhite, kWhite, kRed, oneStray},
        // The 4 x 4 squares of the screen: column 392 of the sprite (in pixel 13) starts square
        // 98 (light), 396 (pixel 13 still) square 99 (dark); 420 (pixel 14) is in 105 (dark),
        // 451, 31 (pixel 15) in 112 + 7 (dark); 120 (pixel 4) starts square 30, light.
        {"Graphlib masked", "Option6", true, kCheckLight, kCheckDark, kCheckDark, kCheckDark,
         kCheckLight, allMatch},
    };
    for (const Case& c : cases) {
        QTest::mouseClick(named<QRadioButton>(*window, c.library), Qt::LeftButton);
        named<QCheckBox>(*window, "Check1")->setChecked(c.mask);
        ASSERT_EQ(showPreview().preview().scale, s) << c.what;
        const QImage drawn = showPreview().grab().toImage();
        const auto at = [&](int x, int y, int dx = 0, int dy = 0) {
            return drawn.pixel(8 + s * x + dx, 8 + s * y + dy);
        };
        EXPECT_EQ(at(0, 0), kWhite) << c.what;
        EXPECT_EQ(at(1, 0, 1, 1), kLight) << c.what;
        EXPECT_EQ(at(2, 0), kDark) << c.what;
        EXPECT_EQ(at(3, 0, s - 1, 0), kBlack) << c.what;
        EXPECT_EQ(at(4, 0), c.strayShows) << c.what;
        if (c.strayShows == kRed) {
            for (int d = 1; d < 4; ++d) {
                EXPECT_EQ(at(4, 0, d % 2 * (s - 1), d / 2 * (s - 1)), kRed) << c.what;
            }
        }
        EXPECT_EQ(at(5, 0), kWhite) << c.what;
        EXPECT_EQ(at(12, 1, s - 1, s - 1), kBlack) << c.what;
        EXPECT_EQ(at(13, 0, 2, 0), c.padding13) << c.what;
        EXPECT_EQ(at(13, 0, 6, 0), c.padding13On) << c.what;
        EXPECT_EQ(at(14, 0), c.padding14) << c.what;
        EXPECT_EQ(at(15, 1, 1, 1), c.padding15) << c.what;
        EXPECT_EQ(drawn.pixel(8 + 16 * s, 8), 0xFFC0C0FFu) << c.what << ": nothing past the sprite";
        EXPECT_EQ(drawn.pixel(8, 8 + 2 * s), 0xFFC0C0FFu) << c.what << ": nothing under it";
        EXPECT_EQ(countLine(), c.line) << c.what;
    }
}

// Of two colours in no slot, a masked sprite's key is the one of more pixels: it shows as the
// checkerboard and the other is red and counted. The plain kinds count both. The 8 x 2 sprite
// is drawn at 60 x 60 a pixel.
TEST_F(PreviewWindowTest, AMaskedSpritesKeyIsItsMostFrequentColourInNoSlot) {
    constexpr QRgb kKey = 0xFFFF00FF;
    QImage image(8, 2, QImage::Format_RGB32);
    image.fill(kKey);
    const QRgb row0[] = {0xFFFFFFFF, 0xFFC0C0C0, 0xFF808080, 0xFF000000, kStray};
    for (int x = 0; x < 5; ++x) image.setPixel(x, 0, row0[x]);
    open(image);
    named<QCheckBox>(*window, "Check1")->setChecked(true);
    ASSERT_EQ(showPreview().preview().scale, 60);
    EXPECT_EQ(countLine(), QStringLiteral("1 pixel matches no palette colour."));
    EXPECT_EQ(spritePixel(4, 0), kRed) << "the second colour";
    EXPECT_EQ(spritePixel(5, 0), kCheckDark) << "the key, square 75 of row 0";
    EXPECT_EQ(spritePixel(5, 0, 4, 0), kCheckLight) << "the key, square 76 of row 0";
    EXPECT_EQ(spritePixel(6, 0), kCheckLight) << "the key, square 90 of row 0";
    EXPECT_EQ(spritePixel(0, 1), kCheckDark) << "the key, square 0 of row 15";
    EXPECT_EQ(spritePixel(3, 0, 1, 1), kBlack);

    named<QCheckBox>(*window, "Check1")->setChecked(false);
    EXPECT_EQ(countLine(), QStringLiteral("12 pixels match no palette colour."));
    EXPECT_EQ(spritePixel(5, 0), kRed);
}

// The largest whole scale, 2 at least, at which the sprite (its padded width) fits 480 x 256
// from 8,8: picture pixel (x, y) covers screen pixels 8 + s * x to 8 + s * x + s - 1. Black at
// the first and last pixel, White between; the count line stays where it is.
TEST_F(PreviewWindowTest, ZoomsTheSpriteToFit) {
    struct Case {
        QSize picture;
        const char* library;
        int scale;
        int spriteWidth;  // padded to whole groups
    };
    const Case cases[] = {
        {{1, 1}, "Option6", 60, 8},     // 8 x 1: 480 / 8
        {{1, 1}, "Option4", 30, 16},    // Genlib pads to 16
        {{16, 16}, "Option6", 16, 16},  // 256 / 16
        {{120, 64}, "Option6", 4, 120},
        {{121, 64}, "Option6", 3, 128},  // padded to 128: 480 / 128
        {{240, 128}, "Option6", 2, 240},
        {{240, 1}, "Option6", 2, 240},
    };
    for (const Case& c : cases) {
        QTest::mouseClick(named<QRadioButton>(*window, c.library), Qt::LeftButton);
        QImage image(c.picture, QImage::Format_RGB32);
        image.fill(0xFFFFFFFF);
        image.setPixel(0, 0, 0xFF000000);
        image.setPixel(c.picture.width() - 1, c.picture.height() - 1, 0xFF000000);
        open(image);
        const std::string what = std::to_string(c.picture.width()) + "x" +
                                 std::to_string(c.picture.height()) + " " + c.library;
        PreviewWindow& preview = showPreview();
        EXPECT_EQ(preview.preview().scale, c.scale) << what;
        EXPECT_EQ(preview.preview().image.size(),
                  QSize(c.spriteWidth * c.scale, c.picture.height() * c.scale))
            << what;
        const QImage drawn = preview.grab().toImage();
        const int s = c.scale;
        const int right = 8 + s * (c.picture.width() - 1);
        const int bottom = 8 + s * (c.picture.height() - 1);
        EXPECT_EQ(drawn.pixel(8, 8), kBlack) << what;
        EXPECT_EQ(drawn.pixel(right + s - 1, bottom + s - 1), kBlack) << what;
        if (c.picture.width() > 1) {
            EXPECT_EQ(drawn.pixel(8 + s - 1, 8), kBlack) << what;
            EXPECT_EQ(drawn.pixel(8 + s, 8), kWhite) << what;
            EXPECT_EQ(drawn.pixel(right - 1, bottom + s - 1), kWhite) << what;
        }
        if (c.spriteWidth > c.picture.width()) {
            EXPECT_EQ(drawn.pixel(8 + s * c.spriteWidth - 1, 8), kWhite) << what << ": padding";
        }
        EXPECT_EQ(drawn.pixel(8 + s * c.spriteWidth, 8), 0xFFC0C0FFu) << what << ": past it";
        EXPECT_EQ(drawn.pixel(8, 8 + s * c.picture.height()), 0xFFC0C0FFu) << what << ": under";
        EXPECT_EQ(named<QLabel>(preview, "Label1")->geometry().topLeft(), QPoint(8, 272)) << what;
        EXPECT_EQ(countLine(), QStringLiteral("All pixels match the palette.")) << what;
    }
}

TEST_F(PreviewWindowTest, TheCountLineSaysHowManyPixelsMatchNoSlot) {
    struct Case {
        const char* what;
        int strays;
        const char* line;
    };
    const Case cases[] = {
        {"none", 0, "All pixels match the palette."},
        {"one", 1, "1 pixel matches no palette colour."},
        {"two", 2, "2 pixels match no palette colour."},
        {"every pixel", 240 * 128, "30720 pixels match no palette colour."},
    };
    for (const Case& c : cases) {
        QImage image(c.strays > 2 ? 240 : 8, c.strays > 2 ? 128 : 4, QImage::Format_RGB32);
        image.fill(0xFF808080);
        for (int i = 0; i < c.strays; ++i)
            image.setPixel(i % image.width(), i / image.width(), kStray);
        open(image);
        EXPECT_EQ(countLine(), QString::fromLatin1(c.line)) << c.what;
    }
    // A refused picture leaves none.
    open(QImage(241, 2, QImage::Format_RGB32), false);
    EXPECT_EQ(countLine(), QStringLiteral("No picture."));
    EXPECT_EQ(showPreview().grab().toImage().pixel(20, 20), 0xFFC0C0FFu);
}

// Every way the palette changes redraws the preview, and so do the library and the mask: the
// stray colour turns from red to the colour of the slot that takes it, and back.
TEST_F(PreviewWindowTest, RedrawsOnEveryChangeOfPaletteLibraryOrMask) {
    // Three default greys and the stray colour where Black would be, 7 pixels of each; 7 wide,
    // so that the plain and the masked Graphlib sprite differ in the padding column.
    QImage image(7, 4, QImage::Format_RGB32);
    const QRgb colors[] = {0xFFFFFFFF, 0xFFC0C0C0, 0xFF808080, kStray};
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 7; ++x) image.setPixel(x, y, colors[(x + y) % 4]);
    }
    open(image);
    showPreview();
    const QString sevenStrays = QStringLiteral("7 pixels match no palette colour.");
    const QString allMatch = QStringLiteral("All pixels match the palette.");
    const QString fourteenStrays = QStringLiteral("14 pixels match no palette colour.");
    ASSERT_EQ(countLine(), sevenStrays);
    ASSERT_EQ(spritePixel(3, 0), kRed);

    struct Step {
        const char* what;
        std::function<void(PreviewWindowTest&)> act;
        const QString& line;
        QRgb strayShows;    // sprite pixel (3, 0)
        QRgb whiteShows;    // sprite pixel (0, 0)
        QRgb paddingShows;  // sprite pixel (7, 0), past the picture
    };
    const auto click = [](const char* name) {
        return [name](PreviewWindowTest& t) {
            QTest::mouseClick(t.paletteButton(name), Qt::LeftButton);
        };
    };
    const Step steps[] = {
        {"the colour dialog for Black",
         [](PreviewWindowTest& t) {
             t.services.queueColor(0x00563412);
             QTest::mouseClick(t.paletteButton("Label12"), Qt::LeftButton);
         },
         allMatch, kBlack, kWhite, kWhite},
        {"Defaults", click("Label4"), sevenStrays, kRed, kWhite, kWhite},
        {"picking Black from the picture",
         [](PreviewWindowTest& t) {
             QTest::mouseClick(t.paletteButton("Label13"), Qt::LeftButton);
             QTest::mouseMove(t.picture(), {3, 0});
         },
         allMatch, kBlack, kWhite, kWhite},
        {"the swatch following the pointer away",
         [](PreviewWindowTest& t) {
             QTest::mouseMove(t.picture(), {2, 0});
         },
         sevenStrays, kRed, kWhite, kWhite},
        {"picking ends",
         [](PreviewWindowTest& t) {
             QTest::mouseMove(t.picture(), {3, 0});
             QTest::mouseClick(t.picture(), Qt::LeftButton, {}, {3, 0});
         },
         allMatch, kBlack, kWhite, kWhite},
        {"Defaults again", click("Label4"), sevenStrays, kRed, kWhite, kWhite},
        {"Autodetect", click("Label15"), allMatch, kBlack, kWhite, kWhite},
        {"Defaults once more", click("Label4"), sevenStrays, kRed, kWhite, kWhite},
        // Masked, the one colour in no slot is the key: transparent, no stray.
        {"the mask", [](PreviewWindowTest& t) { named<QCheckBox>(*t.window, "Check1")->click(); },
         allMatch, kCheckDark, kWhite, kCheckDark},
        // Now White and the stray colour have 7 pixels each: the larger value, White, is the key.
        {"the White slot moved off the picture's White",
         [](PreviewWindowTest& t) {
             t.services.queueColor(0x00FF00FF);
             QTest::mouseClick(t.paletteButton("Label1"), Qt::LeftButton);
         },
         sevenStrays, kRed, kCheckLight, kCheckDark},
        {"Genlib",
         [](PreviewWindowTest& t) {
             QTest::mouseClick(named<QRadioButton>(*t.window, "Option4"), Qt::LeftButton);
         },
         fourteenStrays, kRed, kRed, kWhite},
    };
    for (const Step& step : steps) {
        step.act(*this);
        EXPECT_EQ(countLine(), step.line) << step.what;
        EXPECT_EQ(spritePixel(3, 0), step.strayShows) << step.what;
        EXPECT_EQ(spritePixel(0, 0), step.whiteShows) << step.what;
        EXPECT_EQ(spritePixel(7, 0), step.paddingShows) << step.what;
    }
}

// Hidden, it draws nothing; shown again, it draws what is there now.
TEST_F(PreviewWindowTest, AHiddenPreviewCatchesUpWhenShown) {
    showPreview();
    EXPECT_EQ(countLine(), QStringLiteral("No picture."));
    pressF5();
    open(pictureWithOneStray());
    EXPECT_EQ(countLine(), QStringLiteral("1 pixel matches no palette colour."));
    EXPECT_EQ(spritePixel(4, 0), kRed);
}

}  // namespace
}  // namespace grivane
