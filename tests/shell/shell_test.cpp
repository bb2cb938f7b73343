// The shell's helpers: twips, colours, the label-button look, window life, borderless windows.
#include "shell/label_button.h"
#include "shell/look.h"
#include "shell/panel.h"
#include "shell/rectangle_shape.h"
#include "shell/twips.h"
#include "shell/widget_color.h"
#include "shell/window_slot.h"
#include "support/controls.h"

#include <memory>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace grivane {
namespace {

using testing::designGeometry;

TEST(Twips, DesignValuesBecomeWholePixels) {
    struct Case {
        int twipValue;
        int pixels;
    };
    // There are 15 twips to the pixel and the result goes to the nearest one: 7 twips are 0.47 of
    // a pixel and give 0, 8 are 0.53 and give 1. Negative values mirror this, so -8 gives -1 and
    // not 0.
    const Case cases[] = {{0, 0},    {15, 1},   {30, 2},     {105, 7},    {255, 17},
                          {285, 19}, {360, 24}, {3600, 240}, {1920, 128}, {6975, 465},
                          {-15, -1}, {7, 0},    {8, 1},      {-8, -1}};
    for (const Case& c : cases) EXPECT_EQ(twips(c.twipValue), c.pixels) << c.twipValue;
    // Position and size are converted number by number: 3855 / 15 = 257 and 2175 / 15 = 145.
    EXPECT_EQ(twipsRect(120, 480, 3855, 2175), QRect(8, 32, 257, 145));
    EXPECT_EQ(pixelsToTwips(24), 360);
}

TEST(WidgetColor, ColorValueIsBlueGreenRedFromTheTop) {
    struct Case {
        ColorValue value;
        QColor color;
    };
    // Red sits in the lowest byte, so 0x00123456 splits into red 0x56, green 0x34 and blue 0x12.
    // Values whose three bytes differ are the ones that would show a swap of red and blue.
    const Case cases[] = {
        {0x00FFC0C0, QColor(0xC0, 0xC0, 0xFF)},  // the window ground: light blue
        {0x00FF8080, QColor(0x80, 0x80, 0xFF)},
        {kHotColor, QColor(0xFF, 0x80, 0x00)},  // 33023: orange
        {0x00123456, QColor(0x56, 0x34, 0x12)},
        {0x00000000, QColor(0, 0, 0)},
        {0x00FFFFFF, QColor(255, 255, 255)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(toQColor(c.value), c.color) << std::hex << c.value;
        EXPECT_EQ(toColorValue(c.color), c.value) << std::hex << c.value;
    }
    // The value for "no colour" has no QColor of its own and comes back as an invalid one, which
    // callers can tell from black.
    EXPECT_FALSE(toQColor(kNoColor).isValid());
    // Alpha is dropped on the way back: a fully transparent colour still gives its three
    // components, with the top byte zero.
    EXPECT_EQ(toColorValue(QColor(1, 2, 3, 0)), 0x00030201);
}

TEST(WidgetColor, BackgroundReadsBackExactlyAndSurvivesTheParent) {
    QWidget window;
    auto* label = new QLabel(&window);
    auto* textBox = new QLineEdit(&window);
    auto* option = new QRadioButton(&window);
    // Read before anything is coloured, so that the check below can tell whether colouring the
    // option button touched this role.
    const QColor optionBase = option->palette().color(QPalette::Base);

    setBackgroundColor(*label, 0x00123456);
    setBackgroundColor(*textBox, kButtonBackground);
    setBackgroundColor(*option, kButtonBackground);
    // The window comes last on purpose. Qt hands a palette change down to the child widgets, and
    // only roles that a child has set for itself withstand it.
    setBackgroundColor(window, kWindowBackground);  // must not reach the children's colours

    EXPECT_EQ(backgroundColor(*label), 0x00123456);
    // A plain QLabel paints no background of its own, so the palette colour would stay invisible
    // without this flag.
    EXPECT_TRUE(label->autoFillBackground());
    EXPECT_EQ(backgroundColor(*textBox), kButtonBackground);
    // A line edit paints its field with Base rather than Window, so the colour has to arrive in
    // that role too.
    EXPECT_EQ(toColorValue(textBox->palette().color(QPalette::Base)), kButtonBackground);
    EXPECT_EQ(backgroundColor(*option), kButtonBackground);
    EXPECT_EQ(toColorValue(option->palette().color(option->backgroundRole())), kButtonBackground)
        << "option buttons fill with their own role";
    EXPECT_EQ(option->palette().color(QPalette::Base), optionBase) << "the circle stays white";
    EXPECT_EQ(backgroundColor(window), kWindowBackground);
}

TEST(LabelButton, HasTheButtonLook) {
    QWidget window;
    LabelButton button(QStringLiteral("Label1"), QStringLiteral("Open"), &window);
    EXPECT_EQ(button.objectName(), QStringLiteral("Label1"));
    EXPECT_EQ(button.text(), QStringLiteral("Open"));
    EXPECT_EQ(button.frameShape(), QFrame::Box);
    EXPECT_EQ(button.frameShadow(), QFrame::Plain);
    EXPECT_EQ(button.lineWidth(), 1);
    EXPECT_EQ(button.alignment(), Qt::AlignCenter);
    EXPECT_EQ(button.font().family(), QStringLiteral("MS Sans Serif"));
    EXPECT_DOUBLE_EQ(button.font().pointSizeF(), 8.25);
    EXPECT_TRUE(button.font().bold());
    EXPECT_EQ(backgroundColor(button), kButtonBackground);
    EXPECT_TRUE(button.hasMouseTracking());

    // The fourth argument replaces the default background.
    LabelButton ok(QStringLiteral("Label4"), QStringLiteral("OK"), &window, kWindowBackground);
    EXPECT_EQ(backgroundColor(ok), kWindowBackground);
}

TEST(LabelButton, ClicksOnPressAndReleaseOverIt) {
    QWidget window;
    LabelButton button(QStringLiteral("Label1"), QStringLiteral("Open"), &window);
    button.setGeometry(10, 10, 89, 17);
    window.show();
    QSignalSpy clicked(&button, &LabelButton::clicked);

    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 1);
    // Any mouse button counts as a click, not just the left one.
    QTest::mouseClick(&button, Qt::RightButton);
    EXPECT_EQ(clicked.count(), 2);

    // Pressed over it, released beside it: no click.
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(5, 5));
    // The point is in the button's own coordinates, where 200 lies beyond its width of 89. A
    // pressed widget also receives a release that happens outside it, so the position has to be
    // tested before a click is reported.
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(200, 5));
    EXPECT_EQ(clicked.count(), 2);
    // A release with no press before it (the press landed elsewhere): no click.
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(5, 5));
    // The earlier press was used up by its release outside; were it still remembered, this release
    // would count as a click.
    EXPECT_EQ(clicked.count(), 2);
}

TEST(Look, PlacesControlsInsideTheContainersFrame) {
    QWidget window;
    Panel panel(QStringLiteral("Picture2"), &window);
    EXPECT_EQ(backgroundColor(panel), kButtonBackground);
    EXPECT_EQ(panel.frameWidth(), 1);
    QRadioButton option(&panel);
    placeControl(option, twipsRect(120, 120, 1095, 255));
    // 120 twips are 8 pixels inside the client area, and the panel's 1-pixel frame shifts that to
    // 9 in widget coordinates. designGeometry takes the frame off again and returns the design
    // value.
    EXPECT_EQ(option.geometry(), QRect(9, 9, 73, 17));
    EXPECT_EQ(designGeometry(option), QRect(8, 8, 73, 17));

    QLabel onWindow(&window);
    placeControl(onWindow, QRect(8, 8, 10, 10));
    // A plain window has no frame, so the place is used unchanged, and a control that fits gets no
    // mask.
    EXPECT_EQ(onWindow.geometry(), QRect(8, 8, 10, 10));
    EXPECT_TRUE(onWindow.mask().isEmpty());

    // A control reaching past the client area is clipped there, off the container's frame.
    Panel strip(QStringLiteral("Picture5"), &window);
    strip.setGeometry(twipsRect(120, 3120, 6735, 285));  // client area 447 x 17
    RectangleShape field(QStringLiteral("Shape2"), &strip, kWindowBackground);
    placeControl(field, twipsRect(1320, -15, 5415, 1785));
    EXPECT_EQ(designGeometry(field), QRect(88, -1, 361, 119));
    // The mask is in the field's own coordinates. The field starts one row above the client area,
    // so row 0 is cut and 17 rows remain; from column 88 to the client width of 447 there are 359
    // columns left.
    EXPECT_EQ(field.mask(), QRegion(0, 1, 359, 17));
    EXPECT_TRUE(option.mask().isEmpty());
}

TEST(Look, OnlyTheMainWindowKeepsATaskBarEntry) {
    QWidget main;
    QWidget output;
    makeBorderlessWindow(main, TaskBarEntry::Shown);
    makeBorderlessWindow(output, TaskBarEntry::Hidden);
    EXPECT_EQ(main.windowType(), Qt::Window);
    EXPECT_TRUE(main.windowFlags() & Qt::FramelessWindowHint);
    // The window type alone keeps the entry out of the task bar: Qt::Tool marks a helper window,
    // Qt::Window an ordinary one.
    EXPECT_EQ(output.windowType(), Qt::Tool);
    EXPECT_TRUE(output.windowFlags() & Qt::FramelessWindowHint);
    // Bypassing the window manager would also avoid an entry, but the window would lose its normal
    // stacking and focus handling.
    EXPECT_FALSE(output.windowFlags() & Qt::X11BypassWindowManagerHint);
}

TEST(Look, TheProgramIconIsBuiltIn) {
    const QIcon icon = programIcon();
    EXPECT_EQ(icon.pixmap(QSize(16, 16)).size(), QSize(16, 16));
    // availableSizes lists the pictures the icon was given, not sizes it could scale to, so both
    // must really be present.
    EXPECT_EQ(icon.availableSizes(), QList<QSize>({QSize(16, 16), QSize(32, 32)}));
}

TEST(RectangleShape, OutlinesItsContainerAndLetsTheMouseThrough) {
    QWidget window;
    window.resize(281, 257);
    // Created before the shape and therefore stacked below it, which gives the childAt check on
    // the button its meaning. The window owns it.
    auto* button = new LabelButton(QStringLiteral("Label4"), QStringLiteral("Copy"), &window);
    button->setGeometry(8, 232, 129, 17);
    RectangleShape shape(QStringLiteral("Shape1"), &window);
    shape.fitToContainer();
    EXPECT_EQ(shape.geometry(), QRect(0, 0, 281, 257));
    EXPECT_TRUE(shape.testAttribute(Qt::WA_TransparentForMouseEvents));
    // No value means that only the outline is drawn; it is distinct from a black fill, whose value
    // is 0.
    EXPECT_EQ(shape.fill(), std::nullopt);
    // The mouse finds the window under the outline and the button under the shape.
    EXPECT_EQ(window.childAt(0, 0), nullptr);
    EXPECT_EQ(window.childAt(20, 240), button);

    RectangleShape filled(QStringLiteral("Shape2"), &window, kWindowBackground);
    EXPECT_EQ(filled.fill(), kWindowBackground);
    EXPECT_EQ(filled.outline(), 0);
}

// A window whose contents show whether it was built afresh.
class ProbeWindow : public QWidget {
public:
    // The counter belongs to the test and goes up once for each window built, so it tells a reused
    // window from a new one.
    explicit ProbeWindow(int& loads) { ++loads; }
    QString contents;
};

class WindowSlotTest : public ::testing::Test {
protected:
    // Declared before the slot because the slot's factory counts into it.
    int loads = 0;
    // The factory is only stored here. It runs when the slot first needs a window, and again after
    // an unload.
    WindowSlot<ProbeWindow> slot{[this] { return std::make_unique<ProbeWindow>(loads); }};
};

TEST_F(WindowSlotTest, TouchingLoadsHiddenAndShowLoadsFirst) {
    EXPECT_FALSE(slot.isLoaded());
    // Asking through isLoaded or loaded leaves the slot empty, whereas get, show and hide build
    // the window when there is none.
    EXPECT_EQ(slot.loaded(), nullptr);
    EXPECT_EQ(loads, 0);

    slot.get().contents = QStringLiteral("text");
    EXPECT_TRUE(slot.isLoaded());
    EXPECT_EQ(loads, 1);
    EXPECT_FALSE(slot.get().isVisible()) << "a touched window is loaded hidden";

    slot.show();
    EXPECT_TRUE(slot.get().isVisible());
    slot.hide();
    EXPECT_FALSE(slot.get().isVisible());
    EXPECT_EQ(slot.get().contents, QStringLiteral("text")) << "hide keeps the contents";
    EXPECT_EQ(loads, 1);
}

TEST_F(WindowSlotTest, UnloadDestroysWithContentsAndTheNextTouchStartsAfresh) {
    slot.show();
    slot.get().contents = QStringLiteral("text");
    // A QPointer turns null when its object is destroyed, so it can follow the window after the
    // slot has let go of it.
    QPointer<ProbeWindow> first = &slot.get();

    slot.unload();
    EXPECT_FALSE(slot.isLoaded());
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->isVisible()) << "gone from the screen at once";
    // The test runs no event loop, so the deferred deletion is delivered by hand. Until then the
    // old window still exists, though hidden.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(first) << "destroyed once control is back in the event loop";

    slot.hide();  // touching an unloaded window loads it, hidden
    EXPECT_EQ(loads, 2);
    EXPECT_TRUE(slot.get().contents.isEmpty());
    EXPECT_FALSE(slot.get().isVisible());

    slot.unload();
    slot.unload();  // unloading what is not loaded does nothing
    slot.show();
    // The three loads are the first show, the hide after the unload, and this show. The repeated
    // unload adds none.
    EXPECT_EQ(loads, 3);
    EXPECT_TRUE(slot.get().isVisible());
}

}  // namespace
}  // namespace grivane
