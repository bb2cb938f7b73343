// The built grivane as a separate process, where no window opens: help, the version, a usage
// error and every way of having no display, each with its exit status and its words.
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

struct ProcessRun {
    QProcess::ExitStatus exitStatus = QProcess::CrashExit;
    int exitCode = -1;
    QString out;
    QString err;
};

// A display number with no server behind it.
QString deadDisplay() {
    for (int number = 4711;; ++number) {
        if (!QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number)) &&
            !QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(number))) {
            return QStringLiteral(":%1").arg(number);
        }
    }
}

// Runs grivane with the desktop's variables removed and the given ones set.
ProcessRun runGrivane(const QStringList& arguments, const QStringList& variables) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE"}) {
        environment.remove(QString::fromLatin1(name));
    }
    for (const QString& variable : variables) {
        environment.insert(variable.section(u'=', 0, 0), variable.section(u'=', 1));
    }
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(GRIVANE), arguments);
    EXPECT_TRUE(process.waitForStarted());
    // A run that would open windows does not end by itself.
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished();
        ADD_FAILURE() << "grivane " << arguments.join(u' ').toStdString() << " did not end";
    }
    return {process.exitStatus(), process.exitCode(),
            QString::fromLocal8Bit(process.readAllStandardOutput()),
            QString::fromLocal8Bit(process.readAllStandardError())};
}

TEST(GrivaneStart, HelpAndVersionNeedNoDisplay) {
    struct Case {
        QStringList arguments;
        QString outStart;
    };
    const Case cases[] = {
        {{"--help"}, "Usage: grivane [PICTURE]\n"},
        {{"-h"}, "Usage: grivane [PICTURE]\n"},
        {{"--version"}, QStringLiteral("grivane " GRIVANE_VERSION "\n")},
        {{"picture.png", "--help"}, "Usage: grivane [PICTURE]\n"},
    };
    for (const Case& c : cases) {
        const ProcessRun run = runGrivane(c.arguments, {});
        const std::string line = c.arguments.join(u' ').toStdString();
        EXPECT_EQ(run.exitStatus, QProcess::NormalExit) << line;
        EXPECT_EQ(run.exitCode, 0) << line;
        EXPECT_TRUE(run.out.startsWith(c.outStart)) << line << ": " << run.out.toStdString();
        EXPECT_TRUE(run.err.isEmpty()) << line << ": " << run.err.toStdString();
    }
}

// Without a display Qt would abort (status 134) with advice to reinstall; grivane says why
// and how to run it, and ends with status 1.
TEST(GrivaneStart, WithoutADisplayItSaysWhyAndEndsWithOne) {
    const QString dead = deadDisplay();
    struct Case {
        const char* what;
        QStringList variables;
        QStringList arguments;
        QString reason;
    };
    const Case cases[] = {
        {"no display at all", {}, {}, "neither DISPLAY nor WAYLAND_DISPLAY is set"},
        {"no display, a picture given",
         {},
         {"sprite.png"},
         "neither DISPLAY nor WAYLAND_DISPLAY is set"},
        {"X11 asked for", {"QT_QPA_PLATFORM=xcb"}, {}, "DISPLAY is not set"},
        {"a display with no server",
         {"DISPLAY=" + dead},
         {},
         "could not connect to display " + dead},
        {"a platform that is not installed",
         {"QT_QPA_PLATFORM=nosuchplatform"},
         {},
         "there is no Qt platform plug-in \"nosuchplatform\""},
    };
    for (const Case& c : cases) {
        const ProcessRun run = runGrivane(c.arguments, c.variables);
        EXPECT_EQ(run.exitStatus, QProcess::NormalExit) << c.what;
        EXPECT_EQ(run.exitCode, 1) << c.what;
        EXPECT_TRUE(run.err.startsWith("grivane: cannot open a display: " + c.reason + "\n"))
            << c.what << ": " << run.err.toStdString();
        EXPECT_TRUE(run.err.contains("xvfb-run -a -s '-screen 0 1280x800x24' ")) << c.what;
        EXPECT_FALSE(run.err.contains(QStringLiteral("Reinstalling"))) << c.what;
        EXPECT_TRUE(run.out.isEmpty()) << c.what;
    }
}

// With a display or without one: the arguments are judged before the display is looked for.
TEST(GrivaneStart, AUsageErrorEndsWithTwo) {
    struct Case {
        QStringList arguments;
        QString err;
    };
    const Case cases[] = {
        {{"--bogus"}, "grivane: unknown option '--bogus'; try --help\n"},
        {{"a.png", "b.png"}, "grivane: one picture at most, 2 given; try --help\n"},
        {{"-style", "fusion", "a.png", "b.png"},
         "grivane: one picture at most, 2 given; try --help\n"},
    };
    for (const Case& c : cases) {
        for (const QStringList& variables :
             {QStringList{"QT_QPA_PLATFORM=offscreen"}, QStringList{},
              QStringList{"DISPLAY=" + deadDisplay()}}) {
            const ProcessRun run = runGrivane(c.arguments, variables);
            const std::string line = c.arguments.join(u' ').toStdString() + " with " +
                                     variables.join(u' ').toStdString();
            EXPECT_EQ(run.exitStatus, QProcess::NormalExit) << line;
            EXPECT_EQ(run.exitCode, 2) << line;
            EXPECT_EQ(run.err, c.err) << line;
            EXPECT_TRUE(run.out.isEmpty()) << line;
        }
    }
    // Qt's own options are no usage error: without a display, the display is what is missing.
    const ProcessRun run = runGrivane({"-qwindowtitle", "T", "-reverse", "a.png"}, {});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.startsWith("grivane: cannot open a display: ")) << run.err.toStdString();
}

}  // namespace
