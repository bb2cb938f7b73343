// The palette window on its own: a fake main window, scripted dialogs, real clicks.
#include "palette/palette_window.h"

#include "shell/label_button.h"
#include "shell/look.h"
#include "shell/panel.h"
#include "shell/twips.h"
#include "shell/widget_color.h"
#include "support/controls.h"
#include "support/scripted_platform_services.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace grivane {
namespace {

using testing::designGeometry;

constexpr ColorValue kLightBlue = colorFromRgb(0x80, 0xC0, 0xFF);
// The leading space is part of the text. The picking texts start with one too, and the window
// takes it into account when it reads the status line back.
const QString kNoPicture = QStringLiteral(" No picture in picture box");

// What the palette window sees of the main window: the file line, the picture, the status line.
class FakePictureHost : public PictureHost {
public:
    QString fileLine() const override { return fileLine_; }
    const PictureSurface& picture() const override { return picture_; }
    // The window reads this line as well as writing it: the text decides whether a pointer move
    // picks a colour and whether a click ends picking. Tests can therefore put the window into a
    // state just by setting the status.
    QString statusText() const override { return status_; }
    void setStatusText(const QString& text) override { status_ = text; }

    // The file line and the picture change together, here and in unload(), so the window sees a
    // consistent host whichever of them it asks. The status line is left alone, so loading a
    // picture neither starts nor ends picking.
    void load(PictureSurface picture) {
        picture_ = std::move(picture);
        fileLine_ = QStringLiteral(" /pictures/sprite.bmp");
    }
    void unload() {
        picture_ = PictureSurface();
        fileLine_.clear();
    }

private:
    QString fileLine_;
    QString status_;
    PictureSurface picture_;
};

// Three pixels in a row, none of them a default slot colour.
PictureSurface threeColorStrip() {
    // Valid points are x from 0 to 2 with y equal to 0. The three colours differ from each other
    // and from the defaults, so a slot's value tells which pixel was sampled, or that none was.
    PictureSurface picture(3, 1);
    picture.setPixel(0, 0, 0x00102030);
    picture.setPixel(1, 0, 0x00405060);
    picture.setPixel(2, 0, 0x00708090);
    return picture;
}

class PaletteWindowTest : public ::testing::Test {
protected:
    // The window is shown before every test because the clicks go to real widgets. The hidden
    // state after construction is tested outside this fixture.
    void SetUp() override {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // The name is checked before use, so a wrong one fails with its text in the message instead of
    // passing a null pointer to the click.
    void click(const char* name) {
        auto* button = window.findChild<LabelButton*>(QString::fromLatin1(name));
        ASSERT_NE(button, nullptr) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // The window is built from the host and the services, so both must be declared before it and
    // be destroyed after it.
    FakePictureHost host;
    ScriptedPlatformServices services;
    PaletteWindow window{host, services};
};

TEST_F(PaletteWindowTest, ControlsStandAtTheirDesignPlaces) {
    struct Control {
        const char* name;
        const char* caption;  // nullptr for the swatches
        QRect design;
    };
    // The four colour columns repeat every 1320 twips: the left edges are 120, 1440, 2760 and
    // 4080. Neighbours overlap by 15 twips. A Picture button ends at 480 + 255 = 735, while the
    // Palette button below it starts at 720.
    const Control controls[] = {
        {"Label11", "White", twipsRect(120, 120, 1215, 255)},
        {"Label2", "Picture", twipsRect(120, 480, 735, 255)},
        {"Label1", "Palette", twipsRect(120, 720, 735, 255)},
        {"Picture1", nullptr, twipsRect(840, 480, 495, 495)},
        {"Label3", "Light Gray", twipsRect(1440, 120, 1215, 255)},
        {"Label7", "Picture", twipsRect(1440, 480, 735, 255)},
        {"Label6", "Palette", twipsRect(1440, 720, 735, 255)},
        {"Picture2", nullptr, twipsRect(2160, 480, 495, 495)},
        {"Label5", "Dark Gray", twipsRect(2760, 120, 1215, 255)},
        {"Label10", "Picture", twipsRect(2760, 480, 735, 255)},
        {"Label9", "Palette", twipsRect(2760, 720, 735, 255)},
        {"Picture3", nullptr, twipsRect(3480, 480, 495, 495)},
        {"Label8", "Black", twipsRect(4080, 120, 1215, 255)},
        {"Label13", "Picture", twipsRect(4080, 480, 735, 255)},
        {"Label12", "Palette", twipsRect(4080, 720, 735, 255)},
        {"Picture4", nullptr, twipsRect(4800, 480, 495, 495)},
        {"Label4", "Defaults", twipsRect(5520, 120, 1215, 255)},
        {"Label15", "Autodetect", twipsRect(5520, 360, 1215, 255)},
        {"Label14", "Close", twipsRect(5520, 720, 1215, 255)},
        {"Shape2", nullptr, twipsRect(0, 0, 6975, 1095)},
    };
    EXPECT_EQ(window.objectName(), "Form5");
    // The window has the same size as Shape2, so the outline runs along its outer edge. A change
    // to one needs the same change to the other.
    EXPECT_EQ(window.size(), twipsRect(0, 0, 6975, 1095).size());
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(backgroundColor(window), kWindowBackground);
    for (const Control& c : controls) {
        auto* control = window.findChild<QWidget*>(QString::fromLatin1(c.name));
        ASSERT_NE(control, nullptr) << c.name;
        EXPECT_EQ(designGeometry(*control), c.design) << c.name;
        // The swatches and the outline have no caption, so for them the check ends with the
        // geometry.
        if (!c.caption) continue;
        auto* label = qobject_cast<QLabel*>(control);
        ASSERT_NE(label, nullptr) << c.name;
        EXPECT_EQ(label->text(), c.caption) << c.name;
        EXPECT_EQ(backgroundColor(*label), kButtonBackground) << c.name;
    }
}

// This is a plain test because the fixture's SetUp would already have shown the window.
TEST(PaletteWindowStart, BuiltHiddenWithTheDefaultsInTheSwatches) {
    FakePictureHost host;
    ScriptedPlatformServices services;
    PaletteWindow window(host, services);
    EXPECT_FALSE(window.isVisible());
    const char* swatches[] = {"Picture1", "Picture2", "Picture3", "Picture4"};
    const ColorValue defaults[] = {0x00FFFFFF, 0x00C0C0C0, 0x00808080, 0x00000000};
    for (int i = 0; i < 4; ++i) {
        auto* swatch = window.findChild<Panel*>(QString::fromLatin1(swatches[i]));
        ASSERT_NE(swatch, nullptr) << swatches[i];
        EXPECT_EQ(backgroundColor(*swatch), defaults[i]) << swatches[i];
    }
    // The colours on screen and the stored slots are checked separately, since the window has to
    // keep the two in step.
    EXPECT_EQ(window.paletteSlots(), PaletteSlots::defaults());
}

// Four different values make a crossed connection visible: if two buttons shared a slot or were
// swapped, the final set would not read 0x11, 0x22, 0x33, 0x44. The status must stay because
// choosing from the dialog is not picking from the picture.
TEST_F(PaletteWindowTest, EachPaletteButtonSetsItsOwnSlotAndLeavesTheStatus) {
    host.setStatusText(QStringLiteral(" Image 3x1 (pixels)."));
    services.queueColor(0x00000011);
    click("Label1");
    services.queueColor(0x00000022);
    click("Label6");
    services.queueColor(0x00000033);
    click("Label9");
    services.queueColor(0x00000044);
    click("Label12");
    EXPECT_EQ(window.paletteSlots(), (PaletteSlots{0x11, 0x22, 0x33, 0x44}));
    EXPECT_EQ(host.statusText(), " Image 3x1 (pixels).");
    EXPECT_TRUE(services.allAnswersUsed());
}

// The dialog's remembered colour is separate from the slots. It starts at 0 although the white
// slot holds 0x00FFFFFF, is still 0 after the cancel, and becomes light blue once that is
// confirmed. The third dialog opens on light blue even though it was called for the black slot.
TEST_F(PaletteWindowTest, CancelledDialogKeepsTheSlotAndTheDialogRemembersItsColor) {
    services.queueColor(std::nullopt);  // the first dialog of the run, cancelled at once
    click("Label1");
    EXPECT_EQ(window.paletteSlots().white, 0x00FFFFFF);

    services.queueColor(kLightBlue);
    click("Label1");
    services.queueColor(std::nullopt);
    click("Label12");
    const PaletteSlots palette = window.paletteSlots();
    EXPECT_EQ(palette.white, kLightBlue);
    EXPECT_EQ(palette.black, 0x00000000);

    // One dialog for the four buttons: it opens on what was last confirmed, not on the slot.
    const auto calls = services.callsOf(ScriptedPlatformServices::Kind::ColorDialog);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].color, 0);
    EXPECT_EQ(calls[1].color, 0);
    EXPECT_EQ(calls[2].color, kLightBlue);
    EXPECT_EQ(calls[2].owner, &window);
}

TEST_F(PaletteWindowTest, PictureButtonsWriteTheExactPickingTexts) {
    host.load(threeColorStrip());
    const struct {
        const char* button;
        const char* text;
    } cases[] = {
        {"Label2", " Choose color for White"},
        {"Label7", " Choose color for Light Gray"},
        {"Label10", " Choose color for Dark Gray"},
        {"Label13", " Choose color for Black"},
    };
    // No picking is ended between the clicks, so each button also has to replace the text left by
    // the one before.
    for (const auto& c : cases) {
        click(c.button);
        EXPECT_EQ(host.statusText(), c.text) << c.button;
    }
}

TEST_F(PaletteWindowTest, PictureWithoutAPictureStartsNothingAndEndsPicking) {
    host.load(threeColorStrip());
    click("Label10");
    host.unload();
    for (const char* button : {"Label2", "Label7", "Label10", "Label13"}) {
        // The picking text is put back before each click, so every button must itself replace it
        // with the message. Otherwise the first button's message would satisfy the remaining
        // checks.
        host.setStatusText(QStringLiteral(" Choose color for Dark Gray"));
        click(button);
        EXPECT_EQ(host.statusText(), kNoPicture) << button;
    }
    // With a picture present again, only the status line can stop the pick. It now holds the
    // message, so the point (0, 0) changes nothing.
    host.load(threeColorStrip());
    window.pickAt(0, 0);
    EXPECT_EQ(window.paletteSlots(), PaletteSlots::defaults());
}

TEST_F(PaletteWindowTest, PickedSlotFollowsThePointerAndNeverTakesNoColor) {
    host.load(threeColorStrip());
    click("Label10");
    window.pickAt(0, 0);
    EXPECT_EQ(window.paletteSlots().darkGray, 0x00102030);
    window.pickAt(2, 0);
    EXPECT_EQ(window.paletteSlots().darkGray, 0x00708090);
    // Off the picture there is no colour: the slot keeps the last one and picking goes on.
    for (const QPoint outside : {QPoint(3, 0), QPoint(0, 1), QPoint(-1, 0), QPoint(500, 500)}) {
        window.pickAt(outside.x(), outside.y());
        EXPECT_EQ(window.paletteSlots().darkGray, 0x00708090) << outside.x() << "," << outside.y();
    }
    EXPECT_EQ(host.statusText(), " Choose color for Dark Gray");
    window.pickAt(1, 0);
    EXPECT_EQ(window.paletteSlots(),
              (PaletteSlots{0x00FFFFFF, 0x00C0C0C0, 0x00405060, 0x00000000}));
}

TEST_F(PaletteWindowTest, OnlyAnExactPickingTextPicks) {
    host.load(threeColorStrip());
    // Each text misses by a little: a trailing space, no leading space, different case, a name cut
    // short, or a name that is no slot. Since none may pick, the slots stay at their defaults and
    // need no reset between rounds.
    const char* texts[] = {
        "",
        " Choose color for Dark Gray ",
        "Choose color for Dark Gray",
        " choose color for dark gray",
        " Choose color for Dark",
        " Choose color for Grey",
        " Done!",
        " Image 3x1 (pixels).",
    };
    for (const char* text : texts) {
        host.setStatusText(QString::fromLatin1(text));
        window.pickAt(0, 0);
        EXPECT_EQ(window.paletteSlots(), PaletteSlots::defaults()) << '"' << text << '"';
    }
}

// endPicking() takes no position, so it cannot sample. The black slot keeps 0x00708090 from the
// last move before the click, and the two moves after it find " Done!" in the status and are
// ignored.
TEST_F(PaletteWindowTest, ClickOnThePictureEndsPickingWithDone) {
    host.load(threeColorStrip());
    click("Label13");
    window.pickAt(2, 0);
    window.endPicking();
    EXPECT_EQ(host.statusText(), " Done!");
    // The click sampled nothing, and later moves change no slot.
    window.pickAt(0, 0);
    window.pickAt(1, 0);
    EXPECT_EQ(window.paletteSlots().black, 0x00708090);
}

// Ending is looser than picking. Five characters, the leading space included, are enough here,
// while pickAt() needs the complete text. " Cho" is one character short and stays. No picture is
// loaded, so the status alone decides.
TEST_F(PaletteWindowTest, ClickEndsPickingOnlyWhenTheStatusBeginsWithChoo) {
    const struct {
        const char* before;
        const char* after;
    } cases[] = {
        {" Choose color for White", " Done!"},
        {" Choo", " Done!"},  // the first five characters decide, nothing more
        {" Image 3x1 (pixels).", " Image 3x1 (pixels)."},
        {" Done!", " Done!"},
        {" Cho", " Cho"},
        {"Choose color for White", "Choose color for White"},
        {"", ""},
    };
    for (const auto& c : cases) {
        host.setStatusText(QString::fromLatin1(c.before));
        window.endPicking();
        EXPECT_EQ(host.statusText(), c.after) << '"' << c.before << '"';
    }
}

// Before the reset, white was set by hand and light gray was picked as 0x00102030. Both return to
// their defaults, but the status is untouched, so the next move goes on filling light gray.
TEST_F(PaletteWindowTest, DefaultsDuringPickingResetsAllAndPickingGoesOn) {
    host.load(threeColorStrip());
    services.queueColor(kLightBlue);
    click("Label1");
    click("Label7");
    window.pickAt(0, 0);
    click("Label4");
    EXPECT_EQ(window.paletteSlots(), PaletteSlots::defaults());
    EXPECT_EQ(host.statusText(), " Choose color for Light Gray");
    window.pickAt(1, 0);
    EXPECT_EQ(window.paletteSlots().lightGray, 0x00405060);
}

TEST_F(PaletteWindowTest, AnotherPictureButtonSwitchesTheSlotBeingPicked) {
    host.load(threeColorStrip());
    click("Label2");
    window.pickAt(0, 0);
    click("Label13");
    // From here on the moves go to black, first 0x00405060 and then 0x00708090, while white keeps
    // 0x00102030 from before the switch.
    window.pickAt(1, 0);
    window.pickAt(2, 0);
    EXPECT_EQ(window.paletteSlots(),
              (PaletteSlots{0x00102030, 0x00C0C0C0, 0x00808080, 0x00708090}));
}

TEST_F(PaletteWindowTest, AutodetectWithoutAPictureChangesNothing) {
    // One slot is moved off its default first. Otherwise a failed detection that quietly reset the
    // palette would look the same as one that changed nothing.
    services.queueColor(kLightBlue);
    click("Label9");
    click("Label15");
    EXPECT_EQ(host.statusText(), kNoPicture);
    EXPECT_EQ(window.paletteSlots(),
              (PaletteSlots{0x00FFFFFF, 0x00C0C0C0, kLightBlue, 0x00000000}));
}

TEST_F(PaletteWindowTest, AutodetectOverwritesHandSetSlotsAndEndsPicking) {
    // The greys are placed out of order, so the expected result shows that slots are filled from
    // lightest to darkest and not in the order the pixels are read.
    PictureSurface greys(2, 2);
    greys.setPixel(0, 0, 0x00808080);
    greys.setPixel(1, 0, 0x00FFFFFF);
    greys.setPixel(0, 1, 0x00000000);
    greys.setPixel(1, 1, 0x00C0C0C0);
    host.load(greys);
    // All four slots start out light blue, a colour the picture lacks, so any slot that detection
    // skipped would show up.
    for (const char* button : {"Label1", "Label6", "Label9", "Label12"}) {
        services.queueColor(kLightBlue);
        click(button);
    }
    click("Label2");
    click("Label15");
    EXPECT_EQ(window.paletteSlots(), PaletteSlots::defaults());
    EXPECT_EQ(host.statusText(), " Colors detected!");
    window.pickAt(1, 0);
    EXPECT_EQ(window.paletteSlots(), PaletteSlots::defaults());
}

TEST_F(PaletteWindowTest, AutodetectWithTooFewColorsAsksForACheck) {
    // The third argument fills the picture with white, and one pixel is then made black, which
    // leaves exactly two colours.
    PictureSurface blackOnWhite(2, 1, 0x00FFFFFF);
    blackOnWhite.setPixel(1, 0, 0x00000000);
    host.load(blackOnWhite);
    click("Label15");
    // The colours found fill the slots from the top, so black lands in the light gray slot. The
    // two slots without a colour get white, which is why the user is asked to check.
    EXPECT_EQ(window.paletteSlots(),
              (PaletteSlots{0x00FFFFFF, 0x00000000, 0x00FFFFFF, 0x00FFFFFF}));
    EXPECT_EQ(host.statusText(), " Only 2 colors found: check the palette before Create!");
}

// A JPEG of the four greys: the three largest colours are near-whites, and the slots keep them.
TEST_F(PaletteWindowTest, AutodetectWithMoreThanFourColorsKeepsTheSlotsAndAsksForACheck) {
    const ColorValue row[] = {0x00FFFFFF, 0x00C0C0C0, 0x00808080,
                              0x00000000, 0x00FEFEFE, 0x00FDFDFD};
    PictureSurface noisy(6, 1);
    for (int x = 0; x < 6; ++x) noisy.setPixel(x, 0, row[x]);
    host.load(noisy);
    click("Label15");
    // Ordered from the largest value, the first four are FFFFFF, FEFEFE, FDFDFD and C0C0C0. The
    // real dark gray and black, 808080 and 0, come fifth and sixth and are dropped, while the
    // message still counts all six.
    EXPECT_EQ(window.paletteSlots(),
              (PaletteSlots{0x00FFFFFF, 0x00FEFEFE, 0x00FDFDFD, 0x00C0C0C0}));
    EXPECT_EQ(host.statusText(),
              " 6 colors found: only four are used, check the palette before Create!");
}

TEST_F(PaletteWindowTest, CloseHidesAndTheHiddenPaletteKeepsWorking) {
    host.load(threeColorStrip());
    services.queueColor(kLightBlue);
    click("Label1");
    click("Label10");
    // Close hides the window without destroying it or touching the status line. The pick that
    // follows therefore still reaches the dark gray slot, and the white set earlier is kept.
    click("Label14");
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(host.statusText(), " Choose color for Dark Gray");
    window.pickAt(2, 0);
    EXPECT_EQ(window.paletteSlots(),
              (PaletteSlots{kLightBlue, 0x00C0C0C0, 0x00708090, 0x00000000}));
}

}  // namespace
}  // namespace grivane
