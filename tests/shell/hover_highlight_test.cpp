// The hover highlight on every window, driven by real pointer moves over the real controls.
#include "shell/hover_highlight.h"

#include "mainwindow/main_window.h"
#include "output/output_window.h"
#include "palette/palette_window.h"
#include "shell/about_box.h"
#include "shell/label_button.h"
#include "shell/look.h"
#include "shell/widget_color.h"
#include "support/pointer.h"
#include "support/scripted_platform_services.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace grivane {
namespace {

using testing::named;

using testing::control;
using testing::moveOver;
using testing::platformClick;
using testing::pointOver;

constexpr ColorValue kOddColor = 0x00123456;  // neither lit nor normal

// What the palette window sees of the main window.
class FakePictureHost : public PictureHost {
public:
    QString fileLine() const override { return {}; }
    const PictureSurface& picture() const override { return picture_; }
    // Reads back what setStatusText last stored, so a status text set through one palette window
    // is still there for the next one built on the same host.
    QString statusText() const override { return status_; }
    void setStatusText(const QString& text) override { status_ = text; }

private:
    QString status_;
    PictureSurface picture_;
};

// "Label3" when that button alone is lit and the others normal, "" when none is lit;
// anything else spells out every colour.
std::string highlightOf(QWidget& window, const HoverTable& table) {
    // Gathers the names of the lit buttons joined by "+", so "Label1+Label2" means two are lit at
    // once. The "+" is what the return line looks for to tell one lit button from several.
    std::string lit;
    bool othersNormal = true;
    std::string colors;
    for (const QString& name : table.buttons) {
        const ColorValue color = backgroundColor(control(window, name));
        // Collected for every button, lit or not, so that an unexpected state can be shown whole.
        colors += name.toStdString() + "=" + std::to_string(color) + " ";
        if (color == kHotColor) {
            lit += lit.empty() ? name.toStdString() : "+" + name.toStdString();
        } else if (color != table.normal) {
            othersNormal = false;
        }
    }
    // With Label1 lit and Label4 at kOddColor, othersNormal is false and the result is the list,
    // with "Label4=1193046 " in it. Such a list equals neither a button name nor "", so the
    // comparison in the test fails and prints each colour.
    return othersNormal && lit.find('+') == std::string::npos ? lit : colors;
}

// One window as the tests see it: how to build it, and its part in the highlight.
struct WindowUnderTest {
    // A function and not a finished window, so that a test can take the table alone, as the
    // HoverRules tests do, without a window being built.
    std::function<std::unique_ptr<QWidget>()> build;
    HoverTable table;
};

// A walk of the pointer: after each move over a control, the button that is lit ("" none).
struct Step {
    const char* over;
    // Compared with the std::string from highlightOf, so the characters are compared and not the
    // pointers.
    const char* lit;
};
struct Walk {
    const char* window;
    const char* name;
    std::vector<Step> steps;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it has to stay
// in the namespace of Walk.
void PrintTo(const Walk& walk, std::ostream* out) { *out << walk.window << " " << walk.name; }

FakePictureHost& fakeHost() {
    // Built on the first call and kept until the program ends, so it outlives each palette window
    // that is handed a reference to it.
    static FakePictureHost host;
    return host;
}

ScriptedPlatformServices& services() {
    // One object serves all the windows built in these tests, so whatever state it gathers carries
    // over from one test to the next.
    static ScriptedPlatformServices scripted;
    return scripted;
}

// The order matters only to the colour list that highlightOf prints. Label3, Label5, Label8 and
// Label11 are left out on purpose: they are reset surfaces and stand in the third list of the
// palette window's table.
const QStringList kPaletteButtons{"Label1",  "Label6",  "Label9", "Label12", "Label2", "Label7",
                                  "Label10", "Label13", "Label4", "Label15", "Label14"};

// Pairs a window's builder with the table its test expects, written out here and not asked of the
// window. highlightOf reads only the buttons and the normal colour; the reset surfaces are tried
// by naming them in kWalks. A name that matches no branch ends at the palette window, so a further
// window needs its branch ahead of the last return.
WindowUnderTest windowNamed(const std::string& name) {
    if (name == "Form1") {
        return {[] { return std::make_unique<MainWindow>(services()); },
                {{"Label1", "Label2", "Label3", "Label4"},
                 kButtonBackground,
                 {"Form1", "Picture2", "Picture10", "Text2"}}};
    }
    if (name == "Form3") {
        return {[] { return std::make_unique<OutputWindow>(services()); },
                {{"Label4", "Label1"}, kButtonBackground, {"Form3", "Text1"}}};
    }
    // "OK" rests on kWindowBackground, where the buttons of the other three windows rest on
    // kButtonBackground. highlightOf compares against this value, so it must follow the window.
    if (name == "Form4") {
        return {[] { return std::make_unique<AboutBox>(); },
                {{"Label4"}, kWindowBackground, {"Form4", "Label2"}}};
    }
    return {[] { return std::make_unique<PaletteWindow>(fakeHost(), services()); },
            {kPaletteButtons,
             kButtonBackground,
             {"Form5", "Picture1", "Picture2", "Picture3", "Picture4", "Label11", "Label3",
              "Label5", "Label8"}}};
}

class HoverWalk : public ::testing::TestWithParam<Walk> {};

// Builds a new window for each walk and makes the moves in order without resetting anything
// between them. Each expected value therefore depends on all the steps before it: in {"Label3",
// "Label3"}, {"Picture3", "Label3"} the second step passes only because the first lit the button.
TEST_P(HoverWalk, LightsAndPutsOutAsThePointerMoves) {
    const Walk& walk = GetParam();
    const WindowUnderTest under = windowNamed(walk.window);
    std::unique_ptr<QWidget> window = under.build();
    window->move(40, 40);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    ASSERT_EQ(highlightOf(*window, under.table), "") << "a window starts with nothing lit";

    std::string path;
    for (const Step& step : walk.steps) {
        // Grows to "Label3 > Form1 > Label1", so a failure shows the whole route to the failing
        // step.
        path += std::string(path.empty() ? "" : " > ") + step.over;
        moveOver(*window, QString::fromLatin1(step.over));
        EXPECT_EQ(highlightOf(*window, under.table), step.lit) << "after " << path;
    }
}

// One row per walk, read as the pointer goes; formatting it by the rules would hide that.
// clang-format off
const Walk kWalks[] = {
    // The main window.
    {"Form1", "EachButtonLightsAndPutsOutItsNeighbour",
     {{"Label1", "Label1"}, {"Label3", "Label3"}, {"Label4", "Label4"}, {"Label2", "Label2"},
      {"Label1", "Label1"}, {"Label1", "Label1"}}},
    {"Form1", "EveryResetSurfacePutsItOut",
     {{"Label3", "Label3"}, {"Form1", ""}, {"Label1", "Label1"}, {"Picture2", ""},
      {"Label2", "Label2"}, {"Picture10", ""}, {"Label4", "Label4"}, {"Text2", ""},
      {"Label4", "Label4"}, {"Shape1", ""}}},
    {"Form1", "OtherControlsLeaveItLit",
     {{"Label3", "Label3"}, {"Picture3", "Label3"}, {"Picture1", "Label3"},
      {"Picture5", "Label3"}, {"Label5", "Label3"}, {"Shape2", "Label3"}, {"Text3", "Label3"},
      {"Text1", "Label3"}, {"Option1", "Label3"}, {"Option2", "Label3"}, {"Option4", "Label3"},
      {"Check1", "Label3"}, {"Text2", ""}}},
    {"Form1", "ResetSurfacesWithNothingLitDoNothing",
     {{"Form1", ""}, {"Text2", ""}, {"Picture1", ""}, {"Label2", "Label2"}}},
    // The output window.
    {"Form3", "ButtonsAndResetSurfaces",
     {{"Label4", "Label4"}, {"Label1", "Label1"}, {"Form3", ""}, {"Label4", "Label4"},
      {"Text1", ""}, {"Label1", "Label1"}, {"Shape1", ""}}},
    // The About box: "OK" alone.
    {"Form4", "OkLightsAndPutsOut",
     {{"Label4", "Label4"}, {"Label4", "Label4"}, {"Label2", ""}, {"Label4", "Label4"},
      {"Form4", ""}, {"Label4", "Label4"}, {"Shape1", ""}}},
    {"Form4", "TitleAndIconLeaveOkLit",
     {{"Label4", "Label4"}, {"Label1", "Label4"}, {"Picture1", "Label4"}, {"Label2", ""}}},
    // The palette window.
    {"Form5", "EachOfTheElevenLightsAlone",
     {{"Label1", "Label1"}, {"Label2", "Label2"}, {"Label6", "Label6"}, {"Label7", "Label7"},
      {"Label9", "Label9"}, {"Label10", "Label10"}, {"Label12", "Label12"},
      {"Label13", "Label13"}, {"Label4", "Label4"}, {"Label15", "Label15"},
      {"Label14", "Label14"}}},
    {"Form5", "EveryResetSurfacePutsItOut",
     {{"Label15", "Label15"}, {"Form5", ""}, {"Label15", "Label15"}, {"Picture1", ""},
      {"Label1", "Label1"}, {"Picture2", ""}, {"Label7", "Label7"}, {"Picture3", ""},
      {"Label9", "Label9"}, {"Picture4", ""}, {"Label14", "Label14"}, {"Label11", ""},
      {"Label4", "Label4"}, {"Label3", ""}, {"Label13", "Label13"}, {"Label5", ""},
      {"Label12", "Label12"}, {"Label8", ""}, {"Label10", "Label10"}, {"Shape2", ""}}},
    {"Form5", "CaptionsLookLikeButtonsButNeverLight",
     {{"Label11", ""}, {"Label3", ""}, {"Label5", ""}, {"Label8", ""}}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Windows, HoverWalk, ::testing::ValuesIn(kWalks),
                         [](const ::testing::TestParamInfo<Walk>& info) {
                             // Gives names such as Form1_EveryResetSurfacePutsItOut. The window
                             // has to be part of it, because Form5 has a walk of the same name and
                             // GoogleTest requires unique names made of letters, digits and
                             // underscores.
                             return std::string(info.param.window) + "_" + info.param.name;
                         });

// Waits for exposure so that pointer moves are sent to a window that is really on screen.
// ASSERT_TRUE needs a void function, and when it fails it leaves this helper only.
void showAt(QWidget& window, QPoint place) {
    window.move(place);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
}

TEST(HoverRules, TheColorIsTheOnlyRecordAndNothingIsWrittenWithoutAChange) {
    const HoverTable table = windowNamed("Form1").table;
    MainWindow window(services());
    showAt(window, {40, 40});
    QWidget& open = control(window, "Label1");
    QWidget& create = control(window, "Label2");

    // Two lit at once never happens by the pointer; over a lit one, nothing is written.
    setBackgroundColor(open, kHotColor);
    setBackgroundColor(create, kHotColor);
    // Label1 is already lit, so the move changes nothing and Label2 keeps its colour too.
    moveOver(window, "Label1");
    EXPECT_EQ(backgroundColor(create), kHotColor);
    // Label3 is not lit, so this move does write: it has to put out both Label1 and Label2, or
    // highlightOf would return the colour list.
    moveOver(window, "Label3");
    EXPECT_EQ(highlightOf(window, table), "Label3");

    // With nothing lit a reset surface writes nothing, not even the normal colour.
    setBackgroundColor(control(window, "Label3"), kButtonBackground);
    // The odd colour is a marker: a reset that wrote the normal colour regardless would wipe it
    // out.
    setBackgroundColor(control(window, "Label4"), kOddColor);
    moveOver(window, "Text2");
    EXPECT_EQ(backgroundColor(control(window, "Label4")), kOddColor);

    // A button is lit by its colour, however it came by it.
    setBackgroundColor(create, kHotColor);
    // Label4 still has the odd colour here. The "" expected below needs every button at normal, so
    // once one button is lit, a reset surface restores the odd one as well.
    moveOver(window, "Form1");
    EXPECT_EQ(highlightOf(window, table), "");
}

TEST(HoverRules, HiddenPaletteWindowKeepsItsLitClose) {
    const HoverTable table = windowNamed("Form5").table;
    PaletteWindow window(fakeHost(), services());
    showAt(window, {40, 40});
    moveOver(window, "Label14");
    // The click hides the window while the pointer is still over the button, so no reset surface
    // is crossed on the way out.
    platformClick(control(window, "Label14"));
    ASSERT_FALSE(window.isVisible());

    showAt(window, {40, 40});
    EXPECT_EQ(highlightOf(window, table), "Label14");
    // Label11 is a reset surface of this window, which shows that the highlight kept through
    // hiding still goes out in the usual way.
    moveOver(window, "Label11");
    EXPECT_EQ(highlightOf(window, table), "");
}

TEST(HoverRules, PaletteToggleKeepsItsHighlightWhenItsCaptionChanges) {
    const HoverTable table = windowNamed("Form1").table;
    MainWindow window(services());
    showAt(window, {40, 40});
    moveOver(window, "Label4");
    // The first click turns the caption to "Close Palette" and the second turns it back. The
    // pointer stays on the button throughout, so it must be lit after both.
    for (const char* caption : {"Close Palette", "Open Palette"}) {
        platformClick(*named<LabelButton>(window, "Label4"));
        ASSERT_EQ(named<LabelButton>(window, "Label4")->text(), caption);
        EXPECT_EQ(highlightOf(window, table), "Label4") << caption;
    }
    moveOver(window, "Label4");
    EXPECT_EQ(highlightOf(window, table), "Label4");
}

TEST(HoverRules, GreyedMaskBoxHasNoEffect) {
    const HoverTable table = windowNamed("Form1").table;
    MainWindow window(services());
    showAt(window, {40, 40});
    // Choosing Option4 is what greys Check1, and the assertion below makes sure of it before the
    // move is tried.
    platformClick(*named<QRadioButton>(window, "Option4"));
    ASSERT_FALSE(named<QCheckBox>(window, "Check1")->isEnabled());
    moveOver(window, "Label3");
    moveOver(window, "Check1");
    EXPECT_EQ(highlightOf(window, table), "Label3");
}

// The greyed check box is a surface with no effect either way; a disabled button or reset
// surface is where the rule shows: neither lights nor puts out while it is disabled, and both
// act again once enabled.
TEST(HoverRules, DisabledButtonsAndResetSurfacesDoNothing) {
    const HoverTable table = windowNamed("Form1").table;
    MainWindow window(services());
    showAt(window, {40, 40});
    QWidget& open = *window.findChild<QWidget*>(QStringLiteral("Label1"));
    QWidget& statusLine = *window.findChild<QWidget*>(QStringLiteral("Text2"));

    // Lighting a third button first makes both failures visible: a disabled Label1 that acted
    // would give "Label1", and a disabled Text2 that acted would give "".
    moveOver(window, "Label3");
    open.setEnabled(false);
    statusLine.setEnabled(false);
    moveOver(window, "Label1");
    EXPECT_EQ(highlightOf(window, table), "Label3") << "a disabled button lit";
    moveOver(window, "Text2");
    EXPECT_EQ(highlightOf(window, table), "Label3") << "a disabled reset surface put it out";

    open.setEnabled(true);
    statusLine.setEnabled(true);
    moveOver(window, "Label1");
    EXPECT_EQ(highlightOf(window, table), "Label1");
    moveOver(window, "Text2");
    EXPECT_EQ(highlightOf(window, table), "");
}

TEST(HoverRules, EachWindowKeepsItsOwnHighlight) {
    const HoverTable mainTable = windowNamed("Form1").table;
    const HoverTable outputTable = windowNamed("Form3").table;
    MainWindow window(services());
    showAt(window, {40, 40});
    OutputWindow& output = window.outputWindow();
    // Places the output window 7 pixels past the main window's right edge so that neither covers
    // the other. With a width of 465, x is 40 + 465 + 7 = 512, while the main window's last column
    // is 504.
    showAt(output, {40 + window.width() + 7, 16});

    moveOver(window, "Label3");
    // Goes straight from a lit button to the other window without crossing a reset surface, so
    // nothing tells the main window to put Label3 out.
    moveOver(output, "Label4");
    EXPECT_EQ(highlightOf(window, mainTable), "Label3") << "leaving onto another window";
    EXPECT_EQ(highlightOf(output, outputTable), "Label4");
    moveOver(output, "Text1");
    EXPECT_EQ(highlightOf(output, outputTable), "");
    EXPECT_EQ(highlightOf(window, mainTable), "Label3");
}

TEST(HoverRules, TheTextBoxScrollBarsAreTheTextBox) {
    const HoverTable table = windowNamed("Form3").table;
    OutputWindow window(services());
    std::string text;
    // 200 lines are meant to overflow the text box, since the vertical scroll bar must be showing
    // for the pointer to reach it.
    for (int line = 0; line < 200; ++line) text += " dc.w $0000,$0000,$0000,$0000,$0000\r\n";
    window.setText(text);
    showAt(window, {40, 40});
    QScrollBar* bar = named<QPlainTextEdit>(window, "Text1")->verticalScrollBar();
    ASSERT_TRUE(bar->isVisible());

    // Something must be lit first, or the "" at the end would hold without the scroll bar having
    // done anything.
    moveOver(window, "Label1");
    // The bar is reached through the text box and not by a control name, so its centre is mapped
    // to window coordinates by hand. The assertion that follows proves that this point hits the
    // bar itself and not the text area, which would put the button out anyway.
    QTest::mouseMove(&window, bar->mapTo(&window, bar->rect().center()));
    ASSERT_EQ(window.childAt(bar->mapTo(&window, bar->rect().center())), bar);
    EXPECT_EQ(highlightOf(window, table), "");
}

}  // namespace
}  // namespace grivane
