// The hover highlight on every window, driven by real pointer moves over the real controls.
#include "about_box.h"
#include "hover_highlight.h"
#include "label_button.h"
#include "look.h"
#include "main_window.h"
#include "output_window.h"
#include "palette_window.h"
#include "scripted_platform_services.h"
#include "widget_color.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QCheckBox>
#include <QCursor>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

namespace grivane {
namespace {

constexpr ColorValue kOddColor = 0x00123456;  // neither lit nor normal

// What the palette window sees of the main window.
class FakePictureHost : public PictureHost {
public:
    QString fileLine() const override { return {}; }
    const PictureSurface& picture() const override { return picture_; }
    QString statusText() const override { return status_; }
    void setStatusText(const QString& text) override { status_ = text; }

private:
    QString status_;
    PictureSurface picture_;
};

QWidget& control(QWidget& window, const QString& name) {
    if (name == window.objectName()) return window;
    auto* found = window.findChild<QWidget*>(name);
    if (!found) throw std::runtime_error("no control " + name.toStdString());
    return *found;
}

// The widget that a pointer at p (window coordinates) is over; shapes let the pointer through.
QWidget* hitAt(QWidget& window, QPoint p) {
    QWidget* hit = window.childAt(p);
    return hit ? hit : &window;
}

// A point of the window over the named control, as near its middle as the controls above it
// allow, and not where the pointer already is (the platform sends no move for that). A shape
// is reached where nothing covers it, which puts the pointer over its container.
QPoint pointOver(QWidget& window, const QString& name) {
    QWidget& target = control(window, name);
    const QRect area = &target == &window ? window.rect()
                                          : QRect(target.mapTo(&window, QPoint()), target.size());
    QWidget* expected = target.testAttribute(Qt::WA_TransparentForMouseEvents)
                            ? target.parentWidget()
                            : &target;
    const QPoint pointer = window.mapFromGlobal(QCursor::pos());
    const QPoint centre = area.center();
    const int reach = std::max(area.width(), area.height());
    for (int r = 0; r < reach; ++r) {
        for (int dy = -r; dy <= r; ++dy) {
            for (int dx = -r; dx <= r; ++dx) {
                if (std::max(std::abs(dx), std::abs(dy)) != r) continue;
                const QPoint p = centre + QPoint(dx, dy);
                if (!area.contains(p) || p == pointer) continue;
                // Inside a text box the pointer is over its viewport, which is the box.
                QWidget* hit = hitAt(window, p);
                while (hit != expected && hit != &window && hit->objectName().startsWith("qt_"))
                    hit = hit->parentWidget();
                if (hit == expected) return p;
            }
        }
    }
    throw std::runtime_error("no free point over " + name.toStdString());
}

void moveOver(QWidget& window, const QString& name) {
    QTest::mouseMove(&window, pointOver(window, name));
}

// "Label3" when that button alone is lit and the others normal, "" when none is lit;
// anything else spells out every colour.
std::string highlightOf(QWidget& window, const HoverTable& table) {
    std::string lit;
    bool othersNormal = true;
    std::string colours;
    for (const QString& name : table.buttons) {
        const ColorValue colour = backgroundColor(control(window, name));
        colours += name.toStdString() + "=" + std::to_string(colour) + " ";
        if (colour == kHotColor) {
            lit += lit.empty() ? name.toStdString() : "+" + name.toStdString();
        } else if (colour != table.normal) {
            othersNormal = false;
        }
    }
    return othersNormal && lit.find('+') == std::string::npos ? lit : colours;
}

// One window as the tests see it: how to build it, and its part in the highlight.
struct WindowUnderTest {
    std::function<std::unique_ptr<QWidget>()> build;
    HoverTable table;
};

// A walk of the pointer: after each move over a control, the button that is lit ("" none).
struct Step {
    const char* over;
    const char* lit;
};
struct Walk {
    const char* window;
    const char* name;
    std::vector<Step> steps;
};

void PrintTo(const Walk& walk, std::ostream* out) { *out << walk.window << " " << walk.name; }

FakePictureHost& fakeHost() {
    static FakePictureHost host;
    return host;
}

ScriptedPlatformServices& services() {
    static ScriptedPlatformServices scripted;
    return scripted;
}

const QStringList kPaletteButtons{"Label1", "Label6", "Label9", "Label12", "Label2", "Label7",
                                  "Label10", "Label13", "Label4", "Label15", "Label14"};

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
        path += std::string(path.empty() ? "" : " > ") + step.over;
        moveOver(*window, QString::fromLatin1(step.over));
        EXPECT_EQ(highlightOf(*window, under.table), step.lit) << "after " << path;
    }
}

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

INSTANTIATE_TEST_SUITE_P(Windows, HoverWalk, ::testing::ValuesIn(kWalks),
                         [](const ::testing::TestParamInfo<Walk>& info) {
                             return std::string(info.param.window) + "_" + info.param.name;
                         });

}  // namespace
}  // namespace grivane
