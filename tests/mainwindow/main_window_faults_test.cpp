// The main window against what goes wrong on disk: sprite files and header files that cannot
// be written, and pictures that are damaged, forged, unreadable or odd.
#include "mainwindow/main_window.h"
#include "mainwindow/picture_box.h"
#include "output/output_window.h"
#include "shell/label_button.h"
#include "support/controls.h"
#include "support/failing_file_system.h"
#include "support/picture_files.h"
#include "support/scripted_platform_services.h"
#include "support/test_files.h"

#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace grivane {
namespace {

using testing::named;

using Kind = ScriptedPlatformServices::Kind;
using namespace test;

class MainWindowFaultsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(stripes(16, 8).save(pathOf("good.bmp")));
    }
    void TearDown() override {
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void build(FileSystem& fileSystem = FileSystem::system(),
               PictureOpener opener = openPictureFile) {
        window = std::make_unique<MainWindow>(services, fileSystem, std::move(opener));
        window->show();
        QCoreApplication::processEvents();
    }
    QString pathOf(const QString& name) const { return folder.filePath(name); }
    void openWithDialogAnswer(const QString& path) {
        services.queueOpen(path);
        QTest::mouseClick(named<LabelButton>(*window, "Label1"), Qt::LeftButton);
    }
    void expectNoPicture() const {
        EXPECT_TRUE(window->fileLine().isEmpty());
        EXPECT_TRUE(named<PictureBox>(*window, "Picture1")->surface().isEmpty());
        EXPECT_EQ(named<PictureBox>(*window, "Picture1")->size(), QSize(240, 128));
    }
    QStringList leftovers() const {
        return QDir(folder.path())
            .entryList(QStringList{QStringLiteral(".grivane-*")}, QDir::AllEntries | QDir::Hidden);
    }

    QTemporaryDir folder;
    ScriptedPlatformServices services;
    std::unique_ptr<MainWindow> window;
};

// "Create!" with "Do BIN" for every way the sprite file can fail: the status line keeps the
// reason instead of " Done!", the old file keeps every byte, and no temporary file stays.
TEST_F(MainWindowFaultsTest, ASpriteFileThatCannotBeWrittenSaysWhyAndKeepsTheOldFile) {
    struct Case {
        std::string name;
        QString target;
        FailingFileSystem::Step step;
        int error;
    };
    const QString old = pathOf("old.bin");
    std::vector<Case> cases = {
        {"missing folder", pathOf("missing/sprite.bin"), FailingFileSystem::Step::None, ENOENT},
        {"path is a folder", pathOf("folder.bin"), FailingFileSystem::Step::None, EISDIR},
        {"path inside a file", pathOf("old.bin/sprite.bin"), FailingFileSystem::Step::None,
         ENOTDIR},
    };
    for (const InjectedFault& fault : kInjectedFaults) {
        cases.push_back({fault.name, old, fault.step, fault.error});
    }
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("folder.bin")));

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(old, "old sprite");
        FailingFileSystem fileSystem(c.step, c.error);
        build(fileSystem);
        openWithDialogAnswer(pathOf("good.bmp"));
        QTest::mouseClick(named<QRadioButton>(*window, "Option1"), Qt::LeftButton);
        services.queueSave(c.target);
        if (QFileInfo::exists(c.target)) services.queueAnswer(Answer::Yes);
        QTest::mouseClick(named<LabelButton>(*window, "Label2"), Qt::LeftButton);

        EXPECT_EQ(window->statusText().toStdString(), " Could not write " + c.target.toStdString() +
                                                          ": " + std::strerror(c.error) +
                                                          ". Nothing was changed.");
        EXPECT_EQ(readFile(old), "old sprite");
        EXPECT_TRUE(QFileInfo(pathOf("folder.bin")).isDir());
        EXPECT_TRUE(QDir(pathOf("folder.bin")).isEmpty());
        EXPECT_FALSE(QFileInfo::exists(pathOf("missing")));
        EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(' ').toStdString();
        EXPECT_TRUE(services.allAnswersUsed());
    }
}

// The output window of the group writes through the main window's file system too.
TEST_F(MainWindowFaultsTest, AHeaderFileOfTheGroupThatCannotBeWrittenShowsTheErrorBox) {
    FailingFileSystem fileSystem(FailingFileSystem::Step::Rename, EBUSY);
    build(fileSystem);
    openWithDialogAnswer(pathOf("good.bmp"));
    QTest::mouseClick(named<LabelButton>(*window, "Label2"), Qt::LeftButton);  // "Do ASM" at start
    ASSERT_TRUE(window->statusText().endsWith(QStringLiteral(" Done!")));

    const QString header = pathOf("sprite.h");
    writeFile(header, "old header");
    services.queueSave(header);
    services.queueAnswer(Answer::Yes);
    QTest::mouseClick(named<LabelButton>(window->outputWindow(), "Label1"), Qt::LeftButton);
    const auto errors = services.callsOf(Kind::Exclamation);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].text, QStringLiteral("Error in creating of .h, try again"));
    EXPECT_EQ(readFile(header), "old header");
    EXPECT_EQ(fileSystem.temporaries, 1) << "the save reached the rename";
    EXPECT_TRUE(leftovers().isEmpty());
}

// Damaged and forged files through "Open", each after a good picture: a refused file leaves no
// picture and says why; a forged size gets " Invalid picture", which shows it was refused on
// its header (decoding what is behind it would have failed with other words).
TEST_F(MainWindowFaultsTest, DamagedAndForgedPicturesThroughOpen) {
    build();
    for (const DamagedPicture& damaged : damagedPictures()) {
        SCOPED_TRACE(damaged.name);
        const QString path = pathOf(QString::fromLatin1(damaged.name));
        writeFile(path, damaged.bytes);
        openWithDialogAnswer(pathOf("good.bmp"));
        ASSERT_EQ(window->statusText(), QStringLiteral(" Image 16x8 (pixels)."));
        openWithDialogAnswer(path);

        if (!damaged.reason) {
            EXPECT_EQ(window->statusText(), QStringLiteral(" Image 40x20 (pixels)."));
            EXPECT_EQ(window->fileLine(), QStringLiteral(" ") + path);
            EXPECT_EQ(named<PictureBox>(*window, "Picture1")->size(), QSize(40, 20));
            continue;
        }
        const QString expected = damaged.announced.isValid()
                                     ? QStringLiteral(" Invalid picture")
                                     : QStringLiteral(" Could not load %1: %2.")
                                           .arg(path, QString::fromLatin1(damaged.reason));
        EXPECT_EQ(window->statusText(), expected);
        expectNoPicture();
    }
    EXPECT_TRUE(services.callsOf(Kind::Exclamation).empty()) << "the status line only";
}

// A FIFO nobody writes to: the window refuses it at once instead of waiting for a writer.
TEST_F(MainWindowFaultsTest, AFifoIsRefusedWithoutWaiting) {
    build();
    const QString fifo = pathOf("picture.png");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    openWithDialogAnswer(pathOf("good.bmp"));
    openWithDialogAnswer(fifo);
    EXPECT_EQ(window->statusText(),
              QStringLiteral(" Could not load ") + fifo + QStringLiteral(": not a regular file."));
    expectNoPicture();
}

// A file the user may not read, which no permission bit can make for root: the opener refuses.
TEST_F(MainWindowFaultsTest, APictureWithoutReadAccessLeavesNoPictureAndSaysWhy) {
    const QString locked = pathOf("locked.bmp");
    ASSERT_TRUE(stripes(8, 4).save(locked));
    const std::filesystem::path lockedPath = QFile::encodeName(locked).toStdString();
    build(FileSystem::system(), [lockedPath](const std::filesystem::path& path) {
        return path == lockedPath ? OpenedFile{-1, EACCES} : openPictureFile(path);
    });
    openWithDialogAnswer(pathOf("good.bmp"));
    openWithDialogAnswer(locked);
    EXPECT_EQ(window->statusText(),
              QStringLiteral(" Could not load ") + locked + QStringLiteral(": Permission denied."));
    expectNoPicture();
}

// A picture of one colour loads like any other; each pixel reads as that colour.
TEST_F(MainWindowFaultsTest, APictureOfOneColorLoads) {
    build();
    QImage plain(24, 6, QImage::Format_RGB32);
    plain.fill(qRgb(0x80, 0x80, 0x80));
    const QString path = pathOf("plain.png");
    ASSERT_TRUE(plain.save(path));
    openWithDialogAnswer(path);
    EXPECT_EQ(window->statusText(), QStringLiteral(" Image 24x6 (pixels)."));
    EXPECT_EQ(window->fileLine(), QStringLiteral(" ") + path);
    const PictureSurface& picture = window->picture();
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 24; ++x) ASSERT_EQ(picture.Point(x, y), 0x00808080) << x << "," << y;
    }
}

}  // namespace
}  // namespace grivane
