// grivane's start in-process: its command line, what it tells without a display, and the
// picture given at start, which must end exactly as "Open" with that file does.
#include "app/display_check.h"
#include "app/start_arguments.h"
#include "mainwindow/main_window.h"
#include "mainwindow/picture_box.h"
#include "shell/label_button.h"
#include "support/controls.h"
#include "support/picture_files.h"
#include "support/scripted_platform_services.h"
#include "support/test_files.h"

#include <memory>

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace grivane {
namespace {

using Request = StartArguments::Request;

// Runs tables of argument lists, session settings and message lists through the functions that
// work before any window exists, then compares two ways of loading a picture into a real window.
// The table tests build a full argument list with the program name in front and compare the whole
// result, so they need no display themselves. The window tests share a temporary folder and boil
// each finished window down to a small record of file line, status line, picture size and
// presence. One record comes from parsed arguments handed to the window, the other from a scripted
// dialog answer and a click, and the two must be equal.
TEST(StartArguments, HelpVersionAndOnePicture) {
    const QString here = QDir::currentPath();
    struct Case {
        QStringList arguments;
        Request request;
        QString picture;
        QString error;
    };
    // An error does not wipe out the picture: "-q a.png" yields both the absolute path of a.png
    // and the complaint, and of two pictures the first is kept while the error counts both. A
    // version request among two pictures reports no error at all. A lone "-" counts as a file
    // name, not as an option.
    const Case cases[] = {
        {{}, Request::Run, {}, {}},
        {{"/abs/sprite.png"}, Request::Run, "/abs/sprite.png", {}},
        // The open dialog gives absolute paths; so does the command line.
        {{"sprite.png"}, Request::Run, here + "/sprite.png", {}},
        {{"./sub/../sprite.png"}, Request::Run, here + "/sprite.png", {}},
        {{"--help"}, Request::Help, {}, {}},
        {{"-h"}, Request::Help, {}, {}},
        {{"--version"}, Request::Version, {}, {}},
        // Before Qt removes its own options they are still there; help wins over them.
        {{"-platform", "offscreen", "--help"}, Request::Help, {}, {}},
        {{"a.png", "--version", "b.png"}, Request::Version, {}, {}},
        {{"--", "--help"}, Request::Run, here + "/--help", {}},
        {{"--", "-x.png"}, Request::Run, here + "/-x.png", {}},
        {{"-"}, Request::Run, here + "/-", {}},
        {{"--bogus"}, Request::Run, {}, "unknown option '--bogus'"},
        {{"-q", "a.png"}, Request::Run, here + "/a.png", "unknown option '-q'"},
        {{"a.png", "b.png"}, Request::Run, here + "/a.png", "one picture at most, 2 given"},
    };
    for (const Case& c : cases) {
        // The parser expects the program name as the first element, as in argv; without it the
        // first real argument would stand in that place.
        const StartArguments parsed =
            parseStartArguments(QStringList{QStringLiteral("grivane")} + c.arguments);
        // Names the failing row by its arguments; the row without arguments prints an empty name.
        const std::string line = c.arguments.join(u' ').toStdString();
        EXPECT_EQ(parsed.request, c.request) << line;
        EXPECT_EQ(parsed.picture, c.picture) << line;
        EXPECT_EQ(parsed.error, c.error) << line;
    }
}

// What Qt would take out is left out before any display is looked for, so that what remains
// can be judged then.
TEST(StartArguments, QtsOwnOptionsAreLeftOutBeforeQtStarts) {
    struct Case {
        QStringList arguments;
        QStringList kept;
    };
    // Options differ in how many arguments they use up: "-platform xcb" and "-qwindowtitle T" take
    // two, "-reverse" and "--widgetcount" one. The third row therefore shrinks from five arguments
    // to none. The "=" form goes for "-style=fusion" but stays for "-platform=xcb", so a general
    // rule for "=" would break a row here.
    const Case cases[] = {
        {{"-platform", "xcb", "a.png"}, {"a.png"}},
        {{"--platform", "xcb", "--display", ":1", "a.png"}, {"a.png"}},
        {{"-style=fusion", "-reverse", "-qwindowtitle", "T", "--widgetcount"}, {}},
        {{"-geometry", "10x10", "-name", "n", "-nograb", "a.png", "b.png"}, {"a.png", "b.png"}},
        // A value that looks like an option is the option's value.
        {{"-title", "--bogus", "a.png"}, {"a.png"}},
        {{"--bogus", "-x", "-"}, {"--bogus", "-x", "-"}},
        {{"-stylefusion", "-platform=xcb"}, {"-stylefusion", "-platform=xcb"}},
        // After "--" every argument is a picture, Qt's names too.
        {{"a.png", "--", "-platform", "xcb"}, {"a.png", "--", "-platform", "xcb"}},
        // Its value missing, Qt leaves it as well.
        {{"a.png", "-platform"}, {"a.png", "-platform"}},
    };
    for (const Case& c : cases) {
        // The program name has to survive at the front, since the remaining list is again a full
        // argument list.
        EXPECT_EQ(withoutQtOptions(QStringList{QStringLiteral("grivane")} + c.arguments),
                  QStringList{QStringLiteral("grivane")} + c.kept)
            << c.arguments.join(u' ').toStdString();
    }
}

// Pins only the opening line, one hint and the final newline, so the other wording and the version
// number can change without touching this test.
TEST(StartArguments, HelpAndVersionTexts) {
    EXPECT_TRUE(startHelpText().startsWith(QStringLiteral("Usage: grivane [PICTURE]\n")));
    EXPECT_TRUE(startHelpText().contains(QStringLiteral("xvfb-run")));
    EXPECT_TRUE(startVersionText().startsWith(QStringLiteral("grivane ")));
    EXPECT_TRUE(startVersionText().endsWith(u'\n'));
}

TEST(DisplayCheck, TellsAMissingDisplayBeforeQtStarts) {
    struct Case {
        const char* what;
        SessionEnvironment session;  // QT_QPA_PLATFORM, XDG_SESSION_TYPE, WAYLAND_DISPLAY, DISPLAY
        QStringList arguments;
        // No value means nothing stands in the way of starting; a value is the reason to print. An
        // empty string would not equal nullopt, so the two cannot be mixed up.
        std::optional<QString> reason;
    };
    const QString neither = QStringLiteral("neither DISPLAY nor WAYLAND_DISPLAY is set");
    const QString noX = QStringLiteral("DISPLAY is not set");
    // A named platform decides which variable counts: with "xcb" a set WAYLAND_DISPLAY does not
    // help and the reason names DISPLAY alone, while with no platform named either variable is
    // enough. In the last row "--" turns "-platform xcb" into pictures, so no platform is named
    // and the reason is the general one.
    const Case cases[] = {
        {"nothing at all", {}, {}, neither},
        {"an X display", {"", "", "", ":0"}, {}, std::nullopt},
        {"a Wayland display", {"", "wayland", "wayland-0", ""}, {}, std::nullopt},
        {"X11 asked for, none there", {"xcb", "", "wayland-0", ""}, {}, noX},
        {"X11 with options", {"xcb:nograb", "", "", ""}, {}, noX},
        {"X11 on the command line", {}, {"-platform", "xcb"}, noX},
        {"X11 with two dashes", {}, {"--platform", "xcb"}, noX},
        {"the command line beats the variable",
         {"xcb", "", "", ""},
         {"-platform", "offscreen"},
         std::nullopt},
        {"a display on the command line", {}, {"-display", ":1"}, std::nullopt},
        {"a platform with no display", {"offscreen", "", "", ""}, {}, std::nullopt},
        // Qt itself finds out whether these can start; the guarded start tells it then.
        {"Wayland asked for", {"wayland", "", "", ""}, {}, std::nullopt},
        {"a list of platforms", {"wayland;xcb", "", "", ""}, {}, std::nullopt},
        {"options end at --", {}, {"--", "-platform", "xcb"}, neither},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(missingDisplay(c.session, QStringList{QStringLiteral("grivane")} + c.arguments),
                  c.reason)
            << c.what;
    }
}

TEST(DisplayCheck, QtsPlatformMessagesBecomeOneReason) {
    struct Case {
        QStringList messages;
        QString reason;
    };
    // The "Could not load ... even though it was found" message adds nothing to the connection
    // error before it and is dropped. In the third row three messages thus become two parts,
    // joined by "; " in the order they came. An empty list still gives a sentence, so the user is
    // never left with a blank reason.
    const Case cases[] = {
        {{"could not connect to display :97",
          "Could not load the Qt platform plugin \"xcb\" in \"\" even though it was found."},
         "could not connect to display :97"},
        {{"Could not find the Qt platform plugin \"bogus\" in \"\""},
         "there is no Qt platform plug-in \"bogus\""},
        {{"Could not find the Qt platform plugin \"wayland\" in \"\"",
          "could not connect to display :97",
          "Could not load the Qt platform plugin \"xcb\" in \"\" even though it was found."},
         "there is no Qt platform plug-in \"wayland\"; could not connect to display :97"},
        {{}, "no Qt platform plug-in could start"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platformFailureReason(c.messages), c.reason)
            << c.messages.join('|').toStdString();
    }
}

TEST(DisplayCheck, TheFailureSaysWhyAndHowToRunOnAVirtualServer) {
    EXPECT_EQ(displayFailureText(QStringLiteral("DISPLAY is not set"), QStringLiteral("grivane")),
              QStringLiteral("grivane: cannot open a display: DISPLAY is not set\n"
                             "Run Grivane from a desktop session, or on a virtual X server:\n"
                             "  xvfb-run -a -s '-screen 0 1280x800x24' grivane\n"));
    // The hint repeats the command as it was typed, quoted where a shell needs it.
    EXPECT_TRUE(displayFailureText(QStringLiteral("r"), QStringLiteral("build/src/app/grivane"))
                    .endsWith(QStringLiteral("1280x800x24' build/src/app/grivane\n")));
    // The space would split the path into two words in a shell, hence the single quotes; the path
    // in the check before has none and stays bare.
    EXPECT_TRUE(displayFailureText(QStringLiteral("r"), QStringLiteral("/opt/my apps/grivane"))
                    .endsWith(QStringLiteral("1280x800x24' '/opt/my apps/grivane'\n")));
}

// The picture given at start against "Open" with the same file: the same file line, status
// line and picture, whatever the file holds.
class StartPictureTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so no test writes its files without a
    // valid folder.
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }

    // Holds plain values rather than the window or its box, because both windows are gone by the
    // time their outcomes are compared.
    struct Outcome {
        QString fileLine;
        QString status;
        QSize pictureSize;
        bool hasPicture;
    };
    static Outcome outcomeOf(MainWindow& window) {
        auto* box = testing::named<PictureBox>(window, "Picture1");
        // The size is that of the box, not of the image, so whether a picture is there has to be
        // read from the surface separately.
        return {window.fileLine(), window.statusText(), box->size(), !box->surface().isEmpty()};
    }

    Outcome startedWith(const QString& argument) {
        // Declared before the window so that it is destroyed after it; the window is constructed
        // with it.
        ScriptedPlatformServices services;
        MainWindow window(services);
        window.show();
        const StartArguments arguments = parseStartArguments({QStringLiteral("grivane"), argument});
        EXPECT_TRUE(arguments.error.isEmpty());
        window.openFile(arguments.picture);
        EXPECT_TRUE(services.calls().empty()) << "no dialog at start";
        return outcomeOf(window);
    }
    Outcome openedWith(const QString& path) {
        ScriptedPlatformServices services;
        MainWindow window(services);
        window.show();
        // The answer has to be queued before the click, because the mouse click is delivered at
        // once and the dialog is asked for during that call.
        services.queueOpen(path);
        QTest::mouseClick(testing::named<LabelButton>(window, "Label1"), Qt::LeftButton);
        return outcomeOf(window);
    }

    // A new one for each test, as the fixture is built anew each time; its destructor deletes the
    // files in it.
    QTemporaryDir folder;
};

TEST_F(StartPictureTest, EndsAsOpenWithTheSameFile) {
    const QString good = folder.filePath(QStringLiteral("good.png"));
    ASSERT_TRUE(test::stripes(64, 32).save(good));
    const QString oversized = folder.filePath(QStringLiteral("oversized.png"));
    ASSERT_TRUE(test::stripes(241, 10).save(oversized));
    // Has a picture's suffix but text inside, so the refusal must come from the content and not
    // from the name.
    const QString notAPicture = folder.filePath(QStringLiteral("notes.png"));
    test::writeFile(notAPicture, "these are notes, not a picture\n");
    // Only the path is made, the file is never written.
    const QString missing = folder.filePath(QStringLiteral("missing.png"));

    struct Case {
        QString path;
        QString fileLine;
        QString statusStart;
        bool hasPicture;
    };
    // A loaded picture puts its path, after one space, in the file line; each kind of refusal
    // leaves that line empty and tells the reason in the status line.
    const Case cases[] = {
        {good, " " + good, " Image 64x32 (pixels).", true},
        {oversized, "", " Invalid picture", false},
        {notAPicture, "", " Could not load " + notAPicture, false},
        {missing, "", " Could not load " + missing, false},
    };
    // The expected literals are checked as well as the equality of both ways, since two windows
    // that went wrong alike would still agree. Only the start of the status is spelled out; the
    // full text is compared between the two.
    for (const Case& c : cases) {
        const Outcome started = startedWith(c.path);
        const Outcome opened = openedWith(c.path);
        const std::string name = QDir(folder.path()).relativeFilePath(c.path).toStdString();
        EXPECT_EQ(started.fileLine, c.fileLine) << name;
        EXPECT_TRUE(started.status.startsWith(c.statusStart))
            << name << ": " << started.status.toStdString();
        EXPECT_EQ(started.hasPicture, c.hasPicture) << name;
        EXPECT_EQ(started.fileLine, opened.fileLine) << name;
        EXPECT_EQ(started.status, opened.status) << name;
        EXPECT_EQ(started.pictureSize, opened.pictureSize) << name;
        EXPECT_EQ(started.hasPicture, opened.hasPicture) << name;
    }
}

TEST_F(StartPictureTest, ARelativePathIsShownAsTheDialogWouldShowIt) {
    ASSERT_TRUE(test::stripes(8, 4).save(folder.filePath(QStringLiteral("small.png"))));
    const QString before = QDir::currentPath();
    // The parser resolves a relative name against the current directory, which belongs to the
    // whole process. It is put back before the expectations so that later tests, some of which
    // build paths from it, see the old one.
    ASSERT_TRUE(QDir::setCurrent(folder.path()));
    const Outcome started = startedWith(QStringLiteral("small.png"));
    QDir::setCurrent(before);
    // Built from the temporary folder, because the current directory has already been restored
    // here.
    EXPECT_EQ(started.fileLine, " " + QDir(folder.path()).absoluteFilePath("small.png"));
    EXPECT_EQ(started.status, QStringLiteral(" Image 8x4 (pixels)."));
}

}  // namespace
}  // namespace grivane
