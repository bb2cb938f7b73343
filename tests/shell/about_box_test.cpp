// The About box Form4: its place over the main window, its credits, and its modality.
#include "shell/about_box.h"

#include "mainwindow/main_window.h"
#include "shell/hover_highlight.h"
#include "shell/label_button.h"
#include "shell/look.h"
#include "shell/rectangle_shape.h"
#include "shell/twips.h"
#include "shell/widget_color.h"
#include "support/controls.h"
#include "support/modal_helper.h"
#include "support/pointer.h"
#include "support/scripted_platform_services.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

namespace grivane {
namespace {

using testing::designGeometry;
using testing::named;

using testing::control;
using testing::moveOver;
using testing::platformClick;
using testing::pointOver;
using testing::whenModal;

TEST(AboutBoxPlace, CentredOnTheWindowWithExactHalves) {
    struct Case {
        const char* name;
        QRect window;
        QSize box;
        QPoint expected;
    };
    const QSize design(twips(3735), twips(2655));
    const Case cases[] = {
        // 1620 twips right and 420 below the main window's corner, wherever it stands.
        {"design place", QRect(79, 162, 465, 233), design, QPoint(79 + 108, 162 + 28)},
        {"top left", QRect(0, 0, 465, 233), design, QPoint(108, 28)},
        {"dragged off the left", QRect(-300, -50, 465, 233), design, QPoint(-192, -22)},
        // 855 twips to halve: 427.5 is 28.5 pixels, which rounds up; halving the twips by
        // integer division (427) would give 28.
        {"odd twips", QRect(0, 0, 465, 234), design, QPoint(108, 29)},
        {"box larger than the window", QRect(100, 100, 10, 10), QSize(30, 50), QPoint(90, 80)},
    };
    for (const Case& c : cases) EXPECT_EQ(centredOn(c.window, c.box), c.expected) << c.name;
}

TEST(AboutBoxCredits, FiveLinesJoinedByLineFeeds) {
    const QString credits = aboutCreditsText();
    const QStringList lines = credits.split(u'\n');
    ASSERT_EQ(lines.size(), 5) << credits.toStdString();
    EXPECT_FALSE(credits.contains(u'\r'));
    EXPECT_EQ(lines[0], "") << "an empty line above the product line";
    EXPECT_TRUE(lines[1].startsWith("Grivane ") && lines[1].endsWith(" ") &&
                !lines[1].endsWith("  "))
        << "name, year, one trailing blank: " << lines[1].toStdString();
    EXPECT_TRUE(lines[2].contains("the Grivane developers")) << lines[2].toStdString();
    EXPECT_TRUE(lines[3].endsWith("@example.org")) << lines[3].toStdString();
    EXPECT_TRUE(lines[4].contains("example.org") && !lines[4].contains('@'))
        << lines[4].toStdString();
    EXPECT_FALSE(lines[4].isEmpty()) << "no line feed after the web address";
}

TEST(AboutBoxLayout, ControlsStandAtTheirDesignPlacesWithTheirLook) {
    AboutBox box;
    EXPECT_EQ(box.objectName(), "Form4");
    EXPECT_EQ(box.size(), QSize(twips(3735), twips(2655)));
    EXPECT_TRUE(box.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(box.windowFlags() & Qt::WindowType_Mask, Qt::Tool) << "no task bar entry";
    EXPECT_EQ(backgroundColor(box), kButtonBackground);

    const ColorValue systemWindow = toColorValue(QApplication::palette().color(QPalette::Base));
    struct Control {
        const char* name;
        QRect design;
        ColorValue background;  // kNoColor for the shapes
    };
    const Control controls[] = {
        {"Shape2", twipsRect(0, 0, 3735, 2655), kNoColor},
        {"Shape1", twipsRect(120, 120, 3495, 735), kNoColor},
        {"Picture1", twipsRect(240, 240, 495, 495), systemWindow},
        {"Label1", twipsRect(840, 240, 2655, 495), systemWindow},
        {"Label2", twipsRect(120, 960, 3495, 1215), kWindowBackground},
        {"Label4", twipsRect(120, 2280, 3495, 255), kWindowBackground},
    };
    for (const Control& c : controls) {
        QWidget& widget = control(box, QString::fromLatin1(c.name));
        EXPECT_EQ(designGeometry(widget), c.design) << c.name;
        if (c.background != kNoColor) {
            EXPECT_EQ(backgroundColor(widget), c.background) << c.name;
        }
    }
    EXPECT_EQ(qobject_cast<RectangleShape*>(&control(box, "Shape1"))->fill(), kWindowBackground);
    auto& title = static_cast<QLabel&>(control(box, "Label1"));
    EXPECT_EQ(title.text(), "Grivane");
    EXPECT_EQ(title.font().pointSizeF(), 18);
    EXPECT_TRUE(title.font().bold());
    EXPECT_EQ(static_cast<QLabel&>(control(box, "Picture1")).pixmap().size(), QSize(32, 32));
    EXPECT_EQ(named<QLabel>(box, "Label2")->text(), aboutCreditsText());
    EXPECT_EQ(named<LabelButton>(box, "Label4")->text(), "OK");
}

// The program as the user has it: the main window with its group, "About" pressed for real.
class AboutFromMainWindow : public ::testing::Test {
protected:
    void SetUp() override {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // Drags the title bar's caption by the offset, as a user would.
    void dragGroup(QPoint offset) {
        QLabel* caption = named<QLabel>(window.group().titleBar().get(), "Label2");
        const QPoint grab(100, 8);
        QTest::mousePress(caption, Qt::LeftButton, {}, grab);
        QTest::mouseMove(caption, grab + offset);
        QTest::mouseRelease(caption, Qt::LeftButton, {}, grab + offset);
    }

    // Presses "About" and hands the open box to check, which must not close it; "OK" then
    // closes it. Returns once the box is gone, as the main window's handler does.
    void aboutThen(const std::function<void(AboutBox&)>& check) {
        whenModal([&](QWidget* modal) {
            auto* box = qobject_cast<AboutBox*>(modal);
            ASSERT_NE(box, nullptr) << "the modal window is " << modal->objectName().toStdString();
            check(*box);
            ASSERT_TRUE(box->isVisible()) << "only OK closes the box";
            platformClick(*named<LabelButton>(*box, "Label4"));
        });
        platformClick(*named<LabelButton>(window, "Label3"));
        EXPECT_TRUE(window.findChildren<AboutBox*>().isEmpty()) << "OK unloads the box";
    }

    ScriptedPlatformServices services;
    MainWindow window{services};
};

TEST_F(AboutFromMainWindow, OpensCentredWhereverTheGroupWasDraggedWithTheSameTextEachTime) {
    const QPoint drags[] = {{0, 0}, {37, -41}, {-60, 90}, {0, 0}};
    int opened = 0;
    for (const QPoint drag : drags) {
        dragGroup(drag);
        const QPoint expected = window.pos() + QPoint(108, 28);
        aboutThen([&](AboutBox& box) {
            ++opened;
            EXPECT_EQ(box.pos(), expected) << "after a drag by " << drag.x() << "," << drag.y();
            EXPECT_EQ(named<QLabel>(box, "Label2")->text(), aboutCreditsText())
                << "opening " << opened;
            EXPECT_TRUE(box.isModal());
        });
    }
    EXPECT_EQ(opened, 4);
}

TEST_F(AboutFromMainWindow, WhileOpenNoOtherWindowTakesInput) {
    platformClick(*named<LabelButton>(window, "Label4"));
    OutputWindow& output = window.outputWindow();
    PaletteWindow& palette = window.paletteWindow();
    TitleBar& titleBar = window.group().titleBar().get();
    ASSERT_TRUE(output.isVisible() && palette.isVisible() && titleBar.isVisible());
    moveOver(window, "Label3");
    const QPoint groupAt = window.pos();

    aboutThen([&](AboutBox& box) {
        EXPECT_EQ(QApplication::activeModalWidget(), &box);
        // The main window gets no moves: "About" stays lit over its reset surfaces.
        QTest::mouseMove(&window, QPoint(3, 3));
        QTest::mouseMove(&window,
                         control(window, "Picture10").geometry().topLeft() + QPoint(4, 60));
        EXPECT_TRUE(HoverHighlight::isLit(*named<LabelButton>(window, "Label3")));

        // Clicks on every other window do nothing; the scripted dialogs fail the test if
        // "Open" or "Create!" asks for a file.
        platformClick(*named<LabelButton>(window, "Label1"));
        platformClick(*named<LabelButton>(window, "Label2"));
        platformClick(*named<LabelButton>(window, "Label4"));
        platformClick(*named<LabelButton>(output, "Label4"));
        platformClick(control(palette, "Label14"));
        platformClick(*named<LabelButton>(titleBar, "Label1"));
        QWindow* bar = titleBar.windowHandle();
        QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(100, 8));
        QTest::mouseMove(bar, QPoint(150, 12));
        QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(150, 12));
        EXPECT_EQ(named<LabelButton>(window, "Label4")->text(), "Close Palette");
        EXPECT_FALSE(services.clipboardText().has_value());
        EXPECT_TRUE(palette.isVisible());
        EXPECT_TRUE(window.isVisible() && titleBar.isVisible());
        EXPECT_EQ(window.pos(), groupAt);

        // Repaints of the main window behind the box are harmless.
        window.repaint();
        window.update();
        QApplication::processEvents();
        EXPECT_EQ(QApplication::activeModalWidget(), &box);

        // Neither another key nor the group's keys do anything; the scripted dialogs fail the
        // test if Ctrl+O asks for a file.
        for (const auto& [key, modifiers] : {std::pair{Qt::Key_A, Qt::NoModifier},
                                             {Qt::Key_O, Qt::ControlModifier},
                                             {Qt::Key_F1, Qt::NoModifier},
                                             {Qt::Key_P, Qt::ControlModifier},
                                             {Qt::Key_Q, Qt::ControlModifier}}) {
            QTest::keyClick(&box, key, modifiers);
        }
        EXPECT_TRUE(box.isVisible()) << "no key but OK's closes it";
        EXPECT_EQ(named<LabelButton>(window, "Label4")->text(), "Close Palette");
        // The box itself does take input. (The offscreen platform has no stacking order, so
        // the move goes to the box's window directly.)
        QTest::mouseMove(box.windowHandle(), pointOver(box, "Label4"));
        EXPECT_TRUE(HoverHighlight::isLit(*named<LabelButton>(box, "Label4")));
    });
    EXPECT_TRUE(services.calls().empty());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// Return, the keypad's Enter, Space and Escape each do what "OK" does; F1 opens the box as
// "About" does.
TEST_F(AboutFromMainWindow, KeysCloseTheBoxAsOkDoes) {
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space, Qt::Key_Escape}) {
        QPointer<AboutBox> shown;
        int result = -1;
        whenModal([&](QWidget* modal) {
            shown = qobject_cast<AboutBox*>(modal);
            ASSERT_NE(shown, nullptr);
            QObject::connect(shown, &QDialog::finished, [&result](int code) { result = code; });
            QTest::keyClick(shown, key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        });
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        QTest::keyClick(&window, Qt::Key_F1);
        EXPECT_EQ(result, QDialog::Accepted) << "key " << key;
        EXPECT_TRUE(shown.isNull()) << "key " << key << ": the box is unloaded";
    }
}

}  // namespace
}  // namespace grivane
