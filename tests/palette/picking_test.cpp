// Picking end to end: the real main window's picture box driving the palette window.
#include "mainwindow/main_window.h"
#include "mainwindow/picture_box.h"
#include "palette/palette_window.h"
#include "shell/label_button.h"
#include "support/controls.h"
#include "support/main_window_probe.h"
#include "support/scripted_platform_services.h"

#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace grivane {
namespace {

using testing::named;

// A 4 x 2 picture whose pixels all differ from each other and from the default slots.
constexpr ColorValue kPixels[2][4] = {
    {0x00102030, 0x00405060, 0x00708090, 0x00A0B0C0},
    {0x00010203, 0x00040506, 0x00070809, 0x000A0B0C},
};

// The fixture saves kPixels as a small bitmap in a temporary folder and shows both real windows.
// Tests then act through mouse events alone: openPicture() loads the strip, click() presses a
// swatch label in the palette window, and moveOverPicture() sends the pointer across Picture1.
// Results are read back from the status text and from paletteSlots().
class PickingTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        // The picture goes through a file, and BMP stores these pixels without loss, so a picked
        // slot can be compared with kPixels exactly.
        QImage image(4, 2, QImage::Format_RGB32);
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 4; ++x) {
                const ColorValue c = kPixels[y][x];
                image.setPixel(x, y, qRgb(redOf(c), greenOf(c), blueOf(c)));
            }
        }
        picturePath = folder.filePath(QStringLiteral("strip.bmp"));
        ASSERT_TRUE(image.save(picturePath));

        main.show();
        palette.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&palette));
    }

    void openPicture() {
        // open() takes no path, so the answer has to be queued before the call.
        services.queueOpen(picturePath);
        main.open();
        // A failed ASSERT leaves this helper but not the calling test, which carries on with its
        // next line.
        ASSERT_EQ(main.statusText(), " Image 4x2 (pixels).");
    }

    void click(const char* name) {
        auto* button = palette.findChild<LabelButton*>(QString::fromLatin1(name));
        ASSERT_NE(button, nullptr) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // The point is in the box's own coordinates, which the tests equate with picture pixels: (x,
    // y) is expected to give kPixels[y][x].
    void moveOverPicture(int x, int y) {
        QTest::mouseMove(named<PictureBox>(main, "Picture1"), QPoint(x, y));
    }

    QTemporaryDir folder;
    QString picturePath;
    // Declared before main, which is constructed from it and must be destroyed first.
    ScriptedPlatformServices services;
    MainWindow main{services};
    // The group's palette window, wired to the picture box as the program wires it.
    PaletteWindow& palette = main.paletteWindow();
};

TEST_F(PickingTest, SlotFollowsThePointerUntilTheClickSaysDone) {
    openPicture();
    click("Label10");
    EXPECT_EQ(main.statusText(), " Choose color for Dark Gray");
    // Point (3, 1), for example, must give kPixels[1][3], 0x000A0B0C. The last point, (2, 0),
    // leaves 0x00708090, the value expected after the click.
    for (const QPoint at : {QPoint(1, 0), QPoint(3, 1), QPoint(0, 1), QPoint(2, 0)}) {
        moveOverPicture(at.x(), at.y());
        EXPECT_EQ(palette.paletteSlots().darkGray, kPixels[at.y()][at.x()])
            << at.x() << "," << at.y();
    }
    QTest::mouseClick(named<PictureBox>(main, "Picture1"), Qt::LeftButton, {}, QPoint(2, 0));
    EXPECT_EQ(main.statusText(), " Done!");
    // Picking has ended, so these two moves over other colours must leave the slot alone.
    moveOverPicture(3, 1);
    moveOverPicture(0, 0);
    EXPECT_EQ(palette.paletteSlots(),
              (PaletteSlots{0x00FFFFFF, 0x00C0C0C0, kPixels[0][2], 0x00000000}));
    // The encoders read what the swatches show.
    EXPECT_EQ(MainWindowProbe::conversionHost(main).readPalette(), palette.paletteSlots());
}

TEST_F(PickingTest, DraggingOffThePictureKeepsTheLastColor) {
    openPicture();
    click("Label2");
    QTest::mousePress(named<PictureBox>(main, "Picture1"), Qt::LeftButton, {}, QPoint(3, 0));
    moveOverPicture(3, 0);
    moveOverPicture(40, 30);  // the box holds the mouse: outside the picture, no colour
    EXPECT_EQ(palette.paletteSlots().white, kPixels[0][3]);
    QTest::mouseRelease(named<PictureBox>(main, "Picture1"), Qt::LeftButton, {}, QPoint(40, 30));
    // Releasing outside the picture does not finish the pick, so the prompt stays instead of
    // turning to Done.
    EXPECT_EQ(main.statusText(), " Choose color for White");
}

TEST_F(PickingTest, ClickAfterOpenChangesNothing) {
    openPicture();
    moveOverPicture(1, 1);
    QTest::mouseClick(named<PictureBox>(main, "Picture1"), Qt::LeftButton, {}, QPoint(1, 1));
    // With no swatch chosen first, the click must not report Done either.
    EXPECT_EQ(main.statusText(), " Image 4x2 (pixels).");
    EXPECT_EQ(palette.paletteSlots(), PaletteSlots::defaults());
}

TEST_F(PickingTest, OpeningAnotherPictureEndsPicking) {
    openPicture();
    // Picking is started here and no colour is taken before the picture is opened again.
    click("Label13");
    openPicture();
    moveOverPicture(0, 0);
    EXPECT_EQ(palette.paletteSlots(), PaletteSlots::defaults());
}

TEST_F(PickingTest, WithoutAPictureNothingStarts) {
    click("Label7");
    EXPECT_EQ(main.statusText(), " No picture in picture box");
    moveOverPicture(5, 5);
    click("Label15");
    EXPECT_EQ(main.statusText(), " No picture in picture box");
    EXPECT_EQ(palette.paletteSlots(), PaletteSlots::defaults());
}

}  // namespace
}  // namespace grivane
