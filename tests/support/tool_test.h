// A fixture for tests that run the built grivane-convert in a folder of their own.
#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace grivane::test {

struct ToolRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// GRIVANE_CONVERT is the built tool's path, set by the test's CMake target.
class ToolTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // QProcess wants an application object; a core one needs no display.
        static int argc = 1;
        static char name[] = "grivane_convert_tests";
        static char* argv[] = {name, nullptr};
        static QCoreApplication application(argc, argv);
    }

    QString path(const QString& name) const { return dir.filePath(name); }
    bool exists(const QString& name) const { return QFile::exists(path(name)); }

    QString save(const QString& name, const QImage& image) const {
        EXPECT_TRUE(image.save(path(name))) << name.toStdString();
        return name;
    }

    // Runs the tool in the test's folder. stdoutFile, when given, receives standard output;
    // stdinFile, a name in the folder, feeds standard input.
    ToolRun run(const QStringList& arguments, const QString& stdoutFile = {},
                const QString& stdinFile = {}) const {
        QProcess process;
        process.setWorkingDirectory(dir.path());
        if (!stdoutFile.isEmpty()) process.setStandardOutputFile(stdoutFile);
        if (!stdinFile.isEmpty()) process.setStandardInputFile(path(stdinFile));
        process.start(QStringLiteral(GRIVANE_CONVERT), arguments);
        EXPECT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << "the tool crashed";
        return {process.exitCode(), process.readAllStandardOutput(),
                process.readAllStandardError()};
    }

    // Standard output of a run that must succeed.
    QByteArray output(const QStringList& arguments) const {
        const ToolRun result = run(arguments);
        EXPECT_EQ(result.exitCode, 0)
            << arguments.join(' ').toStdString() << ": " << result.err.toStdString();
        return result.out;
    }

    QTemporaryDir dir;
};

}  // namespace grivane::test
