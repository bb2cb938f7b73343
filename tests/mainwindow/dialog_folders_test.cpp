// Where the file dialogs start within a run: the open dialog in the folder of the last picture
// opened, however it came; the save dialogs in the folder of their last file, or else the
// picture's.
#include "mainwindow/main_window.h"
#include "output/output_window.h"
#include "shell/label_button.h"
#include "support/controls.h"
#include "support/picture_files.h"
#include "support/scripted_platform_services.h"

#include <memory>

#include <QDir>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace grivane {
namespace {

using testing::named;
using Kind = ScriptedPlatformServices::Kind;

class DialogFoldersTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        for (const char* name : {"art", "dropped", "sprites", "headers", "more"}) {
            ASSERT_TRUE(QDir(root.path()).mkdir(QString::fromLatin1(name)));
        }
        window = std::make_unique<MainWindow>(services);
        window->show();
    }
    void TearDown() override {
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QString in(const char* folder) const { return root.filePath(QString::fromLatin1(folder)); }
    QString picture(const char* folder) {
        const QString path = in(folder) + QStringLiteral("/sprite.png");
        EXPECT_TRUE(test::stripes(8, 4).save(path));
        return path;
    }
    ScriptedPlatformServices::Call lastCall(Kind kind) const {
        return services.callsOf(kind).back();
    }
    void click(QWidget& window, const char* name) {
        QTest::mouseClick(named<LabelButton>(window, name), Qt::LeftButton);
    }

    QTemporaryDir root;
    ScriptedPlatformServices services;
    std::unique_ptr<MainWindow> window;
};

TEST_F(DialogFoldersTest, TheOpenDialogStartsWhereTheLastPictureCameFrom) {
    services.queueOpen(picture("art"));
    window->open();
    EXPECT_TRUE(lastCall(Kind::OpenDialog).folder.isEmpty()) << "the working folder at first";

    services.queueOpen({});
    window->open();
    EXPECT_EQ(lastCall(Kind::OpenDialog).folder, in("art"));
    EXPECT_TRUE(lastCall(Kind::OpenDialog).fileName.isEmpty()) << "no name proposed";

    window->openFile(picture("dropped"));  // a drop or the command line
    services.queueOpen({});
    window->open();
    EXPECT_EQ(lastCall(Kind::OpenDialog).folder, in("dropped"));
}

TEST_F(DialogFoldersTest, SaveDialogsStartAtTheirLastFileOrElseThePicturesFolder) {
    window->openFile(picture("art"));

    // "Do BIN": first the picture's folder, then the last sprite file's.
    QTest::mouseClick(named<QRadioButton>(*window, "Option1"), Qt::LeftButton);
    services.queueSave(in("sprites") + QStringLiteral("/sprite.bin"));
    window->create();
    EXPECT_EQ(lastCall(Kind::SaveDialog).folder, in("art"));
    EXPECT_TRUE(lastCall(Kind::SaveDialog).fileName.isEmpty());
    window->openFile(picture("more"));
    services.queueSave({});
    window->create();
    EXPECT_EQ(lastCall(Kind::SaveDialog).fileName, in("sprites") + QStringLiteral("/sprite.bin"))
        << "the last sprite file names its folder";

    // "Create .h file": the picture's folder, then the last header's, also in an output window
    // loaded again after "Do BIN" unloaded the one that saved it.
    QTest::mouseClick(named<QRadioButton>(*window, "Option2"), Qt::LeftButton);
    services.queueSave(in("headers") + QStringLiteral("/sprite.h"));
    click(window->outputWindow(), "Label1");
    EXPECT_EQ(lastCall(Kind::SaveDialog).folder, in("more"));
    QTest::mouseClick(named<QRadioButton>(*window, "Option1"), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QTest::mouseClick(named<QRadioButton>(*window, "Option3"), Qt::LeftButton);
    services.queueSave({});
    click(window->outputWindow(), "Label1");
    EXPECT_TRUE(lastCall(Kind::SaveDialog).fileName.isEmpty()) << "a new window, no name";
    EXPECT_EQ(lastCall(Kind::SaveDialog).folder, in("headers"));
}

}  // namespace
}  // namespace grivane
