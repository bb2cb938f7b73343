// The window group around the real main window: start, drag, the output options, the palette
// toggle, "-" and the restore, "X".
#include "mainwindow/main_window.h"
#include "palette/palette_window.h"
#include "shell/label_button.h"
#include "shell/title_bar.h"
#include "support/controls.h"
#include "support/scripted_platform_services.h"

#include <memory>
#include <optional>
#include <string>

#include <QApplication>
#include <QLabel>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace grivane {
namespace {

using testing::named;

// Where the group stands, by the rules: the title bar 24 pixels above the main window, the
// output window level with it and 7 pixels right of the main window, the palette 7 pixels
// under it. The main window is 465 x 233 pixels.
struct GroupPlaces {
    QPoint titleBar, mainWindow, output, palette;
};

GroupPlaces placesForMainAt(QPoint main) {
    return {main + QPoint(0, -24), main, main + QPoint(465 + 7, -24), main + QPoint(0, 233 + 7)};
}

// The design place 1185, 2430 twips.
const GroupPlaces kStart = placesForMainAt({79, 162});

void flushUnloads() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

class WindowGroupTest : public ::testing::Test {
public:  // the steps of the tables below take the fixture's actions
    void SetUp() override {
        window = std::make_unique<MainWindow>(services);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        QCoreApplication::processEvents();
    }
    void TearDown() override {
        window.reset();
        flushUnloads();
    }

    TitleBar& titleBar() { return window->group().titleBar().get(); }
    OutputWindow& output() { return window->outputWindow(); }
    PaletteWindow& palette() { return window->paletteWindow(); }

    void expectPlaces(const GroupPlaces& places, const char* when) {
        EXPECT_EQ(titleBar().pos(), places.titleBar) << when;
        EXPECT_EQ(window->pos(), places.mainWindow) << when;
        EXPECT_EQ(output().pos(), places.output) << when;
        EXPECT_EQ(palette().pos(), places.palette) << when;
    }

    void drag(QPoint from, QPoint to, Qt::MouseButton button = Qt::LeftButton) {
        QLabel* caption = named<QLabel>(titleBar(), "Label2");
        QTest::mousePress(caption, button, {}, from);
        QTest::mouseMove(caption, to);
        QTest::mouseRelease(caption, button, {}, to);
    }

    void minimise() {
        QTest::mouseClick(named<LabelButton>(titleBar(), "Label3"), Qt::LeftButton);
        flushUnloads();
    }
    // What the task bar does: the platform puts the window back to its normal state.
    void restore() { window->setWindowState(window->windowState() & ~Qt::WindowMinimized); }

    void clickToggle() { QTest::mouseClick(named<LabelButton>(*window, "Label4"), Qt::LeftButton); }
    void clickPaletteClose() {
        QTest::mouseClick(palette().findChild<LabelButton*>(QStringLiteral("Label14")),
                          Qt::LeftButton);
    }

    ScriptedPlatformServices services;
    std::unique_ptr<MainWindow> window;
};

TEST_F(WindowGroupTest, LoadBuildsTheGroupAndTheFirstShowBringsTheOutputWindow) {
    // Load alone: the title bar is up, the others are loaded hidden at their places.
    MainWindow loaded(services);
    ASSERT_TRUE(loaded.group().titleBar().isLoaded());
    EXPECT_TRUE(loaded.group().titleBar().get().isVisible());
    ASSERT_TRUE(loaded.group().output().isLoaded());
    ASSERT_TRUE(loaded.group().palette().isLoaded());
    EXPECT_FALSE(loaded.outputWindow().isVisible());
    EXPECT_FALSE(loaded.paletteWindow().isVisible());
    EXPECT_FALSE(loaded.isVisible());
    EXPECT_EQ(loaded.pos(), kStart.mainWindow) << "the design place";
    EXPECT_EQ(loaded.group().titleBar().get().pos(), kStart.titleBar);
    EXPECT_EQ(loaded.outputWindow().pos(), kStart.output);
    EXPECT_EQ(loaded.paletteWindow().pos(), kStart.palette);

    // Shown: Resize and Paint show the output window, as "Do ASM" is selected.
    expectPlaces(kStart, "after the start");
    EXPECT_TRUE(titleBar().isVisible());
    EXPECT_TRUE(output().isVisible());
    EXPECT_FALSE(palette().isVisible());
    EXPECT_EQ(named<LabelButton>(*window, "Label4")->text(), QStringLiteral("Open Palette"));

    // Distinct titles, for tools that find windows by them; only the main window in the task
    // bar.
    struct Member {
        QWidget* window;
        const char* title;
        Qt::WindowType type;
    };
    for (const Member& m : {Member{window.get(), "Grivane", Qt::Window},
                            Member{&titleBar(), "Grivane title bar", Qt::Tool},
                            Member{&output(), "Grivane output", Qt::Tool},
                            Member{&palette(), "Grivane palette", Qt::Tool}}) {
        EXPECT_EQ(m.window->windowTitle(), QString::fromLatin1(m.title));
        EXPECT_EQ(m.window->windowType(), m.type) << m.title;
        EXPECT_TRUE(m.window->windowFlags() & Qt::FramelessWindowHint) << m.title;
        EXPECT_FALSE(m.window->windowIcon().isNull()) << m.title;
    }
}

TEST_F(WindowGroupTest, DraggingTheTitleBarMovesTheGroupPixelForPixel) {
    drag({100, 8}, {110, 8});
    expectPlaces(placesForMainAt({89, 162}), "a 10-pixel move moves the group 10 pixels");

    // Up and to the left with the right button, then down and off the bar; the palette
    // follows whether it is shown or not.
    drag({110, 8}, {70, -12}, Qt::RightButton);
    expectPlaces(placesForMainAt({49, 142}), "right button");
    clickToggle();
    ASSERT_TRUE(palette().isVisible());
    drag({5, 5}, {35, 105});
    expectPlaces(placesForMainAt({79, 242}), "palette shown");
    EXPECT_TRUE(output().isVisible());
    EXPECT_TRUE(palette().isVisible());
}

TEST_F(WindowGroupTest, ADragWhileTheOutputWindowIsUnloadedLoadsItHiddenAndEmpty) {
    QTest::mouseClick(named<QRadioButton>(*window, "Option1"), Qt::LeftButton);
    flushUnloads();
    ASSERT_FALSE(window->group().output().isLoaded());
    drag({200, 8}, {180, 28});
    ASSERT_TRUE(window->group().output().isLoaded());
    EXPECT_FALSE(output().isVisible());
    EXPECT_TRUE(output().text().empty());
    expectPlaces(placesForMainAt({59, 182}), "after the drag");
}

TEST_F(WindowGroupTest, DoBinUnloadsTheOutputWindowAndDoAsmBringsItBackEmptyAtItsPlace) {
    output().setText("sprite:\r\n dc.b $00\r\n");
    drag({100, 8}, {150, 58});
    const GroupPlaces dragged = placesForMainAt({129, 212});

    QTest::mouseClick(named<QRadioButton>(*window, "Option1"), Qt::LeftButton);
    flushUnloads();
    EXPECT_FALSE(window->group().output().isLoaded()) << "unloaded with its text";
    window->repaint();
    QCoreApplication::processEvents();
    EXPECT_FALSE(window->group().output().isLoaded()) << "repaints leave it alone with BIN";

    for (QRadioButton* option :
         {named<QRadioButton>(*window, "Option2"), named<QRadioButton>(*window, "Option3")}) {
        QTest::mouseClick(named<QRadioButton>(*window, "Option1"), Qt::LeftButton);
        flushUnloads();
        QTest::mouseClick(option, Qt::LeftButton);
        ASSERT_TRUE(window->group().output().isLoaded());
        EXPECT_TRUE(output().isVisible()) << option->text().toStdString();
        EXPECT_TRUE(output().text().empty()) << option->text().toStdString();
        expectPlaces(dragged, "back beside the main window");
    }
}

// One row per choice of output form and palette toggle: after "-" only the main window's task
// bar entry is left; the restore brings back what the options and the caption say.
TEST_F(WindowGroupTest, MinimiseHidesTheGroupAndTheRestoreBringsItBack) {
    struct Case {
        const char* what;
        const char* format;  // the output-form option
        bool paletteOpen;
    };
    const Case cases[] = {
        {"ASM, palette closed", "Option2", false}, {"ASM, palette open", "Option2", true},
        {"C, palette open", "Option3", true},      {"BIN, palette open", "Option1", true},
        {"BIN, palette closed", "Option1", false},
    };
    QPoint main = kStart.mainWindow;
    for (const Case& c : cases) {
        QRadioButton* format = named<QRadioButton>(*window, c.format);
        QTest::mouseClick(format, Qt::LeftButton);
        flushUnloads();
        const bool text = format != named<QRadioButton>(*window, "Option1");
        if (text) output().setText("kept:\r\n");
        if (palette().isVisible() != c.paletteOpen) clickToggle();
        drag({100, 8}, {103, 10});
        main += QPoint(3, 2);

        minimise();
        EXPECT_TRUE(window->isMinimized()) << c.what;
        EXPECT_FALSE(window->group().titleBar().isLoaded()) << c.what;
        EXPECT_FALSE(output().isVisible()) << c.what;
        EXPECT_FALSE(palette().isVisible()) << c.what;
        EXPECT_EQ(named<LabelButton>(*window, "Label4")->text(),
                  c.paletteOpen ? QStringLiteral("Close Palette") : QStringLiteral("Open Palette"))
            << c.what;

        restore();
        QCoreApplication::processEvents();
        EXPECT_FALSE(window->isMinimized()) << c.what;
        ASSERT_TRUE(window->group().titleBar().isLoaded()) << c.what;
        EXPECT_TRUE(titleBar().isVisible()) << c.what;
        EXPECT_EQ(output().isVisible(), text) << c.what;
        if (text) {
            EXPECT_EQ(output().text(), "kept:\r\n") << c.what;
        }
        EXPECT_EQ(palette().isVisible(), c.paletteOpen) << c.what;
        expectPlaces(placesForMainAt(main), c.what);
    }
}

// A minimise that did not come from "-" (the window manager's, say) runs Resize, which only
// shows the title bar: the others keep their visibility, shown or hidden.
TEST_F(WindowGroupTest, MinimisedByOtherMeansOnlyTheTitleBarIsShown) {
    clickToggle();
    clickPaletteClose();  // "Close Palette", hidden
    output().hide();
    titleBar().hide();
    window->setWindowState(Qt::WindowMinimized);
    QCoreApplication::processEvents();
    EXPECT_TRUE(titleBar().isVisible());
    EXPECT_FALSE(output().isVisible());
    EXPECT_FALSE(palette().isVisible());

    restore();
    QCoreApplication::processEvents();
    EXPECT_TRUE(output().isVisible());
    EXPECT_TRUE(palette().isVisible());
}

// Paint: every repaint shows the title bar and, for text output, the output window.
TEST_F(WindowGroupTest, ARepaintShowsTheTitleBarAndTheOutputWindow) {
    titleBar().hide();
    output().hide();
    window->repaint();
    EXPECT_TRUE(titleBar().isVisible());
    EXPECT_TRUE(output().isVisible());
    EXPECT_FALSE(palette().isVisible());
    expectPlaces(kStart, "where they were");
}

TEST_F(WindowGroupTest, TheToggleCaptionIsTheOnlyRecordOfThePalette) {
    struct Step {
        const char* event;
        std::function<void(WindowGroupTest&)> act;
        const char* caption;
        bool visible;
    };
    const Step steps[] = {
        {"toggle", &WindowGroupTest::clickToggle, "Close Palette", true},
        {"toggle", &WindowGroupTest::clickToggle, "Open Palette", false},
        {"toggle", &WindowGroupTest::clickToggle, "Close Palette", true},
        {"palette's Close", &WindowGroupTest::clickPaletteClose, "Close Palette", false},
        {"toggle", &WindowGroupTest::clickToggle, "Open Palette", false},
        {"toggle", &WindowGroupTest::clickToggle, "Close Palette", true},
        {"palette's Close", &WindowGroupTest::clickPaletteClose, "Close Palette", false},
        {"a Resize",
         [](WindowGroupTest& t) {
             t.window->setWindowState(Qt::WindowMinimized);
             t.restore();
         },
         "Close Palette", true},
        {"-", &WindowGroupTest::minimise, "Close Palette", false},
        {"restore", &WindowGroupTest::restore, "Close Palette", true},
        {"toggle", &WindowGroupTest::clickToggle, "Open Palette", false},
        {"-", &WindowGroupTest::minimise, "Open Palette", false},
        {"restore", &WindowGroupTest::restore, "Open Palette", false},
    };
    int n = 0;
    for (const Step& step : steps) {
        step.act(*this);
        QCoreApplication::processEvents();
        const std::string at = std::to_string(++n) + ": " + step.event;
        EXPECT_EQ(named<LabelButton>(*window, "Label4")->text(), QString::fromLatin1(step.caption))
            << at;
        EXPECT_EQ(palette().isVisible(), step.visible) << at;
    }
    EXPECT_EQ(palette().pos(), kStart.palette) << "shown where it was placed";
}

// "X" whatever the output and palette windows are doing; the window manager's close of the
// main window ends the program the same way.
TEST_F(WindowGroupTest, XUnloadsEveryWindowAndEndsTheProgram) {
    struct Case {
        const char* what;
        std::function<void(WindowGroupTest&)> prepare;
        bool byTitleBar;
    };
    const Case cases[] = {
        {"output shown, palette hidden", [](WindowGroupTest&) {}, true},
        {"palette shown", &WindowGroupTest::clickToggle, true},
        {"palette closed by itself",
         [](WindowGroupTest& t) {
             t.clickToggle();
             t.clickPaletteClose();
         },
         true},
        {"output unloaded",
         [](WindowGroupTest& t) {
             QTest::mouseClick(named<QRadioButton>(*t.window, "Option1"), Qt::LeftButton);
             flushUnloads();
         },
         true},
        {"the window manager's close", [](WindowGroupTest&) {}, false},
    };
    for (const Case& c : cases) {
        window = std::make_unique<MainWindow>(services);
        window->show();
        QCoreApplication::processEvents();
        c.prepare(*this);
        QSignalSpy closed(window.get(), &MainWindow::closed);

        if (c.byTitleBar) {
            QTest::mouseClick(named<LabelButton>(titleBar(), "Label1"), Qt::LeftButton);
        } else {
            window->close();
        }
        flushUnloads();
        EXPECT_EQ(closed.count(), 1) << c.what;
        EXPECT_FALSE(window->group().titleBar().isLoaded()) << c.what;
        EXPECT_FALSE(window->group().output().isLoaded()) << c.what;
        EXPECT_FALSE(window->group().palette().isLoaded()) << c.what;
        for (QWidget* topLevel : QApplication::topLevelWidgets()) {
            EXPECT_FALSE(topLevel->isVisible())
                << c.what << ": " << topLevel->objectName().toStdString() << " left";
        }
    }
}

}  // namespace
}  // namespace grivane
