// The picture read again when its file is saved, with real files and the real watcher: in
// place, renamed over, deleted and created anew, written in two pieces; what is kept, and a
// file that disappears.
#include "mainwindow/main_window.h"
#include "mainwindow/picture_box.h"
#include "shell/label_button.h"
#include "support/controls.h"
#include "support/picture_files.h"
#include "support/scripted_platform_services.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace grivane {
namespace {

using testing::named;

QByteArray pngBytes(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

void writeInPlace(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

class ReloadTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        picturePath = folder.filePath(QStringLiteral("sprite.png"));
        // Every read of the picture, by the size the file had when it was opened.
        window = std::make_unique<MainWindow>(
            services, FileSystem::system(), [this](const std::filesystem::path& path) {
                OpenedFile opened = openPictureFile(path);
                struct stat status {};
                if (opened.fd >= 0 && fstat(opened.fd, &status) == 0) {
                    readSizes.push_back(static_cast<qint64>(status.st_size));
                }
                return opened;
            });
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        writeInPlace(picturePath, pngBytes(test::stripes(16, 8)));
        services.queueOpen(picturePath);
        window->open();
        ASSERT_EQ(window->statusText(), " Image 16x8 (pixels).");
    }
    void TearDown() override { window.reset(); }

    // The status line shows what Open shows for the picture now in the file.
    bool reloadedAs(const QImage& image) {
        const QString expected =
            QStringLiteral(" Image %1x%2 (pixels).").arg(image.width()).arg(image.height());
        return QTest::qWaitFor([&] { return window->statusText() == expected; });
    }
    QImage shownPicture() {
        auto* box = named<PictureBox>(*window, "Picture1");
        return box->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    QTemporaryDir folder;
    QString picturePath;
    std::vector<qint64> readSizes;
    ScriptedPlatformServices services;
    std::unique_ptr<MainWindow> window;
};

// Each way of saving, one after the other on the same watch; the palette and the output
// window's text stay as they were, the picture box shows the new picture pixel for pixel.
TEST_F(ReloadTest, EachWayOfSavingIsReadAgainAndKeepsTheRest) {
    services.queueColor(0x00123456);
    window->togglePalette();
    QTest::mouseClick(named<LabelButton>(window->paletteWindow(), "Label12"), Qt::LeftButton);
    window->outputWindow().setText("kept:\r\n");

    struct Case {
        const char* what;
        QSize size;
        std::function<void(const QString& path, const QByteArray& bytes)> save;
    };
    const QString temporary = folder.filePath(QStringLiteral(".sprite.png.tmp"));
    const auto renameOver = [&](const QString& path, const QByteArray& bytes) {
        writeInPlace(temporary, bytes);
        std::filesystem::rename(QFile::encodeName(temporary).toStdString(),
                                QFile::encodeName(path).toStdString());
    };
    const Case cases[] = {
        {"overwritten in place", {20, 6}, writeInPlace},
        {"written beside it and renamed over it", {24, 10}, renameOver},
        {"deleted, then created anew",
         {12, 12},
         [](const QString& path, const QByteArray& bytes) {
             ASSERT_TRUE(QFile::remove(path));
             QCoreApplication::processEvents();  // the deletion seen on its own
             writeInPlace(path, bytes);
         }},
        {"renamed over a second time", {8, 4}, renameOver},
        {"overwritten in place once more", {30, 2}, writeInPlace},
    };
    for (const Case& c : cases) {
        const QImage image = test::stripes(c.size.width(), c.size.height());
        c.save(picturePath, pngBytes(image));
        ASSERT_TRUE(reloadedAs(image)) << c.what << ": " << window->statusText().toStdString();
        EXPECT_EQ(window->fileLine(), " " + picturePath) << c.what;
        EXPECT_EQ(shownPicture(), image) << c.what;
        EXPECT_EQ(window->paletteWindow().paletteSlots().black, 0x00123456) << c.what;
        EXPECT_EQ(window->outputWindow().text(), "kept:\r\n") << c.what;
    }
}

// A paint program that writes the file in two pieces: the half is never read, only the whole.
TEST_F(ReloadTest, AFileBeingWrittenIsReadOnlyWhenComplete) {
    const QImage image = test::stripes(40, 20);
    const QByteArray bytes = pngBytes(image);
    const qint64 half = bytes.size() / 2;
    const std::size_t readsBefore = readSizes.size();
    QFile file(picturePath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes.left(half)), half);
    ASSERT_TRUE(file.flush());
    // The writer pauses, well within the 100 ms the file must stand still: the watcher sees
    // the first piece meanwhile.
    QElapsedTimer pause;
    pause.start();
    QTest::qWait(20);
    ASSERT_EQ(file.write(bytes.mid(half)), bytes.size() - half);
    ASSERT_TRUE(file.flush());
    if (pause.elapsed() >= 100) GTEST_SKIP() << "the machine held the writer longer than 100 ms";
    file.close();
    ASSERT_TRUE(reloadedAs(image)) << window->statusText().toStdString();
    EXPECT_EQ(shownPicture(), image);
    ASSERT_EQ(readSizes.size(), readsBefore + 1) << "read once";
    EXPECT_EQ(readSizes.back(), bytes.size());
}

// Gone: the picture stays and nothing is read until a file is back, which is then read as
// Open would, a damaged one with Open's words.
TEST_F(ReloadTest, AFileThatDisappearsKeepsThePictureUntilOneIsBack) {
    const QImage before = shownPicture();
    const std::size_t readsBefore = readSizes.size();
    ASSERT_TRUE(QFile::remove(picturePath));
    EXPECT_FALSE(QTest::qWaitFor([&] { return readSizes.size() > readsBefore; }, 500))
        << "nothing to read";
    EXPECT_EQ(window->statusText(), " Image 16x8 (pixels).");
    EXPECT_EQ(shownPicture(), before);
    EXPECT_FALSE(window->fileLine().isEmpty());

    writeInPlace(picturePath, QByteArray("not a picture"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->fileLine().isEmpty(); }))
        << window->statusText().toStdString();
    EXPECT_TRUE(window->statusText().startsWith(" Could not load "))
        << window->statusText().toStdString();

    const QImage image = test::stripes(10, 10);
    writeInPlace(picturePath, pngBytes(image));
    ASSERT_TRUE(reloadedAs(image));
    EXPECT_EQ(shownPicture(), image);
}

// Picking goes on over the new picture; the same bytes saved again read nothing; a picture
// opened next is the one watched.
TEST_F(ReloadTest, PickingGoesOnAndOpenReplacesTheWatchedFile) {
    window->togglePalette();
    QTest::mouseClick(named<LabelButton>(window->paletteWindow(), "Label10"), Qt::LeftButton);
    ASSERT_EQ(window->statusText(), " Choose color for Dark Gray");
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(0xFF2468AC);
    writeInPlace(picturePath, pngBytes(image));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->picture().width() == 4; }));
    EXPECT_EQ(window->statusText(), " Choose color for Dark Gray") << "picking goes on";
    QTest::mouseMove(named<PictureBox>(*window, "Picture1"), QPoint(1, 1));
    EXPECT_EQ(window->paletteWindow().paletteSlots().darkGray, 0x00AC6824);

    const QString other = folder.filePath(QStringLiteral("other.png"));
    writeInPlace(other, pngBytes(test::stripes(6, 6)));
    services.queueOpen(other);
    window->open();
    ASSERT_EQ(window->statusText(), " Image 6x6 (pixels).");
    const std::size_t readsBefore = readSizes.size();
    writeInPlace(picturePath, pngBytes(test::stripes(18, 3)));  // the old file: not watched
    writeInPlace(other, pngBytes(test::stripes(6, 6)));         // the same bytes: no change
    EXPECT_FALSE(QTest::qWaitFor([&] { return readSizes.size() > readsBefore; }, 500));
    const QImage changed = test::stripes(7, 7);
    writeInPlace(other, pngBytes(changed));
    ASSERT_TRUE(reloadedAs(changed));
}

}  // namespace
}  // namespace grivane
