// The title bar Form2 (its controls, the drag, "-" and "X") and the window group's rules.
#include "shell/title_bar.h"

#include "shell/label_button.h"
#include "shell/look.h"
#include "shell/widget_color.h"
#include "shell/window_group.h"
#include "support/controls.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace grivane {
namespace {

using testing::named;

TEST(WindowGroup, MembersSitAroundTheMainWindowAtFixedPixelGaps) {
    struct Case {
        QRect mainWindow;
        QPoint titleBar, output, palette;
        QPoint preview;  // 7 pixels under the output window's 257, at its left edge
    };
    // The title bar lies 24 pixels above the main window, its own 17 and a gap of 7: 162 - 24 =
    // 138. The output window starts 7 pixels right of the main window, 79 + 465 + 7 = 551, level
    // with the title bar. The palette lies 7 pixels below, 162 + 233 + 7 = 402. The preview
    // follows from the output window, not from the main one: in the second case -19 + 257 + 7 =
    // 245.
    const Case cases[] = {
        // The design place 1185, 2430 twips and size 6975 x 3495.
        {QRect(79, 162, 465, 233), {79, 138}, {551, 138}, {79, 402}, {551, 402}},
        {QRect(-30, 5, 100, 50), {-30, -19}, {77, -19}, {-30, 62}, {77, 245}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(groupPlace(GroupMember::TitleBar, c.mainWindow), c.titleBar);
        EXPECT_EQ(groupPlace(GroupMember::Output, c.mainWindow), c.output);
        EXPECT_EQ(groupPlace(GroupMember::Palette, c.mainWindow), c.palette);
        EXPECT_EQ(groupPlace(GroupMember::Preview, c.mainWindow), c.preview);
        // The way back from the title bar's place: the same left edge, 24 pixels further down. The
        // two functions must stay inverse to each other.
        EXPECT_EQ(mainWindowUnder(c.titleBar), c.mainWindow.topLeft());
    }
}

TEST(TitleBar, HasItsControlsAndLook) {
    TitleBar bar;
    EXPECT_EQ(bar.objectName(), QStringLiteral("Form2"));
    EXPECT_EQ(bar.windowTitle(), QStringLiteral("Grivane title bar"));
    EXPECT_EQ(bar.size(), QSize(465, 17));
    EXPECT_EQ(bar.windowType(), Qt::Tool) << "no task bar entry";
    EXPECT_TRUE(bar.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(backgroundColor(bar), kButtonBackground);
    EXPECT_FALSE(bar.windowIcon().isNull());

    // A point size of 0 marks a control without a caption, for which font and alignment are not
    // checked.
    struct Control {
        QLabel* label;
        const char* name;
        QRect geometry;
        const char* caption;
        qreal pointSize;
        bool framed;
    };
    // Label2 spans the entire bar and the other three lie on top of it, so their rectangles
    // overlap on purpose.
    const Control controls[] = {
        {named<QLabel>(bar, "Picture1"), "Picture1", QRect(0, 0, 16, 16), "", 0, false},
        {named<QLabel>(bar, "Label2"), "Label2", QRect(0, 0, 465, 17), "Grivane", 8.25, true},
        {named<LabelButton>(bar, "Label3"), "Label3", QRect(432, 0, 17, 17), "-", 9.75, false},
        {named<LabelButton>(bar, "Label1"), "Label1", QRect(448, 2, 17, 17), "X", 8.25, false},
    };
    for (const Control& c : controls) {
        // Has to stop the test, because the checks that follow go through this pointer.
        ASSERT_NE(c.label, nullptr) << c.name;
        EXPECT_EQ(c.label->objectName(), QString::fromLatin1(c.name));
        EXPECT_EQ(c.label->geometry(), c.geometry) << c.name;
        EXPECT_EQ(c.label->text(), QString::fromLatin1(c.caption)) << c.name;
        EXPECT_FALSE(c.label->autoFillBackground()) << c.name << " lies on the bar's colour";
        EXPECT_EQ(c.label->frameShape() == QFrame::Box, c.framed) << c.name;
        if (c.pointSize == 0) continue;
        EXPECT_EQ(c.label->font().pointSizeF(), c.pointSize) << c.name;
        EXPECT_TRUE(c.label->font().bold()) << c.name;
        EXPECT_EQ(c.label->alignment(), Qt::AlignCenter) << c.name;
    }
    // QPixmap has no comparison of its own, so the contents are compared as images further down.
    EXPECT_EQ(named<QLabel>(bar, "Picture1")->pixmap().size(), QSize(16, 16));
    EXPECT_EQ(named<QLabel>(bar, "Picture1")->pixmap().toImage(),
              programIcon().pixmap(16, 16).toImage());

    // Each control takes the clicks where it lies over the caption.
    EXPECT_EQ(bar.childAt(440, 8), named<LabelButton>(bar, "Label3"));
    EXPECT_EQ(bar.childAt(456, 8), named<LabelButton>(bar, "Label1"));
    EXPECT_EQ(bar.childAt(8, 8), named<QLabel>(bar, "Picture1"));
    EXPECT_EQ(bar.childAt(200, 8), named<QLabel>(bar, "Label2"));
}

TEST(TitleBar, MinusAndXOnlyReportTheirClicks) {
    TitleBar bar;
    bar.move(100, 100);
    bar.show();
    QSignalSpy minimised(&bar, &TitleBar::minimiseClicked);
    QSignalSpy closed(&bar, &TitleBar::closeClicked);
    // Watches the clicks as well as the drag attempts below, none of which may be reported as a
    // drag.
    QSignalSpy dragged(&bar, &TitleBar::dragged);
    QTest::mouseClick(named<LabelButton>(bar, "Label3"), Qt::LeftButton);
    EXPECT_EQ(minimised.count(), 1);
    EXPECT_EQ(closed.count(), 0);
    QTest::mouseClick(named<LabelButton>(bar, "Label1"), Qt::LeftButton);
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(minimised.count(), 1);
    EXPECT_TRUE(bar.isVisible()) << "the group's owner closes it";

    // A press on "-", on "X" or on the icon starts no drag.
    for (QLabel* label : {static_cast<QLabel*>(named<LabelButton>(bar, "Label3")),
                          static_cast<QLabel*>(named<LabelButton>(bar, "Label1")),
                          named<QLabel>(bar, "Picture1")}) {
        // The pointer travels 26 pixels each way with the button held, which would move the bar
        // visibly if the control passed the drag on.
        QTest::mousePress(label, Qt::LeftButton, {}, QPoint(4, 4));
        QTest::mouseMove(label, QPoint(30, 30));
        QTest::mouseRelease(label, Qt::LeftButton, {}, QPoint(30, 30));
        EXPECT_EQ(bar.pos(), QPoint(100, 100)) << label->objectName().toStdString();
    }
    EXPECT_EQ(dragged.count(), 0);
}

// The parameter is the mouse button that drags; each of them has to behave alike.
class TitleBarDrag : public ::testing::TestWithParam<Qt::MouseButton> {};

// The grabbed point stays under the pointer: the bar moves by what the pointer moved, in
// pixels, however far and in whatever direction, and stops with the release.
TEST_P(TitleBarDrag, GrabbedPointStaysUnderThePointer) {
    const Qt::MouseButton button = GetParam();
    TitleBar bar;
    bar.move(200, 300);
    bar.show();
    // Positions are measured from here on, so the window has to be on the screen before the first
    // press.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    QSignalSpy dragged(&bar, &TitleBar::dragged);
    QLabel* caption = named<QLabel>(bar, "Label2");

    // This point, (100, 8) in the caption, is the one that must stay under the pointer for the
    // entire drag.
    QTest::mousePress(caption, button, {}, QPoint(100, 8));
    EXPECT_TRUE(bar.dragging());
    QTest::mouseMove(caption, QPoint(110, 8));
    EXPECT_EQ(bar.pos(), QPoint(210, 300)) << "a 10-pixel move moves the bar 10 pixels";
    EXPECT_EQ(dragged.count(), 1);

    // Each position is measured against the bar as it has moved.
    struct Step {
        QPoint pointer;  // in the caption, as the label reports it
        QPoint bar;
    };
    // Each step adds the pointer's distance from (100, 8) to the bar's current place. From (210,
    // 300), a pointer at (90, 20) is off by -10, 12 and gives (200, 312); then (-50, -40) is off
    // by -150, -48 and gives (50, 264); then (600, 8) adds 500 and gives (550, 264).
    const Step steps[] = {
        {{100, 8}, {210, 300}},   // the pointer still over the grabbed point: no move
        {{90, 20}, {200, 312}},   // left and down
        {{-50, -40}, {50, 264}},  // off the bar, above and left of it
        {{600, 8}, {550, 264}},   // far right
    };
    for (const Step& step : steps) {
        QTest::mouseMove(caption, step.pointer);
        EXPECT_EQ(bar.pos(), step.bar) << step.pointer.x() << "," << step.pointer.y();
    }
    // One signal comes from the move before the table and three from its last three steps; the
    // first step leaves the bar in place.
    EXPECT_EQ(dragged.count(), 4) << "no signal when nothing moved";

    QTest::mouseRelease(caption, button, {}, QPoint(600, 8));
    EXPECT_FALSE(bar.dragging());
    const QPoint rest = bar.pos();
    // The bar is compared with its place at the release, since a drag still active would move it
    // by -80, 12 here.
    QTest::mouseMove(caption, QPoint(20, 20));
    EXPECT_EQ(bar.pos(), rest) << "moves after the release drag nothing";
}

INSTANTIATE_TEST_SUITE_P(AnyButton, TitleBarDrag,
                         ::testing::Values(Qt::LeftButton, Qt::RightButton, Qt::MiddleButton),
                         [](const auto& info) {
                             // The returned text becomes part of the test's name and must be
                             // unique within the suite. The middle button falls under default, so
                             // a further button needs a case of its own.
                             switch (info.param) {
                                 case Qt::LeftButton:
                                     return std::string("Left");
                                 case Qt::RightButton:
                                     return std::string("Right");
                                 default:
                                     return std::string("Middle");
                             }
                         });

}  // namespace
}  // namespace grivane
