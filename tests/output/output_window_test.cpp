// The output window: its layout, the exact text, "Copy text" and "Create .h file".
#include "output/output_window.h"

#include "shell/label_button.h"
#include "shell/look.h"
#include "shell/qt_platform_services.h"
#include "shell/rectangle_shape.h"
#include "shell/widget_color.h"
#include "support/controls.h"
#include "support/failing_file_system.h"
#include "support/qt_printers.h"
#include "support/scripted_platform_services.h"
#include "support/test_files.h"

#include <cerrno>
#include <memory>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

namespace grivane {
namespace {

using testing::designGeometry;
using testing::named;

using test::readFile;
using test::writeFile;

using Kind = ScriptedPlatformServices::Kind;

// The string holds description and pattern pairs split by bars: all files, then text, then header.
// The header pair comes third, which is why the save dialog test expects a filter index of 3,
// counted from one.
const QString kHeaderFilter =
    QStringLiteral("All files (*.*)|*.*|text (*.txt)|*.txt|header (*.h)|*.h");
// The text already ends in CR LF. A save adds one more, so a saved file ends with two line ends in
// a row, and the file comparisons below append "\r\n" to this constant.
const std::string kSpriteText = "sprite:\r\n dc.b 1,1\r\n dc.w $0E0F,$0000\r\n";

// Fails every write, as a full disk would.
class FullDisk : public FileSystem {
public:
    // The result is an errno value, with zero bytes reported as written. Only this step is
    // replaced. Whatever the save does before its first write still runs against the real folder.
    int write(int, const std::uint8_t*, std::size_t, std::size_t& written) override {
        written = 0;
        return ENOSPC;
    }
};

// Each test gets a fresh folder, a fresh script of dialog answers and a window that has not been
// shown. Nothing saved, queued or remembered in one test reaches the next.
class OutputWindowTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so no test goes on to save into a
    // folder that was never created.
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }
    QString pathOf(const char* name) const { return folder.filePath(QString::fromUtf8(name)); }
    // Temporary files of a save are recognised by their leading dot. Such names count as hidden on
    // Unix, so without QDir::Hidden the listing would omit them and the leftover checks would pass
    // whatever was left behind.
    std::vector<QString> leftoverNames() const {
        std::vector<QString> names;
        for (const QString& name : QDir(folder.path()).entryList(QDir::Files | QDir::Hidden)) {
            if (name.startsWith(u'.')) names.push_back(name);
        }
        return names;
    }
    // This clicks the fixture's own window. Tests that build a second window with another file
    // system click that window's Label1 themselves.
    void clickHeaderButton() {
        QTest::mouseClick(named<LabelButton>(*window, "Label1"), Qt::LeftButton);
    }
    // The log covers the whole test and every window sharing these services, so a caller that
    // loops has to compare counts rather than expect a single entry.
    std::vector<ScriptedPlatformServices::Call> errorBoxes() const {
        return services.callsOf(Kind::Exclamation);
    }

    // Members are built in this order and destroyed in reverse. The window is constructed from the
    // services, so it must come after them and go away before them.
    QTemporaryDir folder;
    ScriptedPlatformServices services;
    FullDisk fullDisk;
    std::unique_ptr<OutputWindow> window = std::make_unique<OutputWindow>(services);
};

TEST_F(OutputWindowTest, LoadsHiddenWithEveryControlInPlace) {
    EXPECT_EQ(window->objectName(), QStringLiteral("Form3"));
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->size(), QSize(281, 257));
    EXPECT_EQ(window->windowType(), Qt::Tool) << "no task bar entry";
    EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(backgroundColor(*window), kWindowBackground);

    struct Control {
        const char* name;
        QRect geometry;
        const char* caption;
    };
    const Control controls[] = {
        {"Text1", QRect(8, 8, 265, 217), nullptr},
        {"Label4", QRect(8, 232, 129, 17), "Copy text"},
        {"Label1", QRect(144, 232, 129, 17), "Create .h file"},
        {"Shape1", QRect(0, 0, 281, 257), nullptr},
    };
    for (const Control& c : controls) {
        auto* control = window->findChild<QWidget*>(QString::fromUtf8(c.name));
        ASSERT_NE(control, nullptr) << c.name;
        EXPECT_EQ(designGeometry(*control), c.geometry) << c.name;
        // A null caption marks the text box and the outline shape, for which only the geometry is
        // checked. The rows with a caption must also be label buttons.
        if (c.caption) {
            auto* button = qobject_cast<LabelButton*>(control);
            ASSERT_NE(button, nullptr) << c.name;
            EXPECT_EQ(button->text(), QString::fromUtf8(c.caption));
            EXPECT_EQ(backgroundColor(*button), kButtonBackground) << c.name;
        }
    }
    QPlainTextEdit* text = named<QPlainTextEdit>(*window, "Text1");
    EXPECT_TRUE(text->isReadOnly());
    EXPECT_TRUE(text->toPlainText().isEmpty());
    EXPECT_EQ(backgroundColor(*text), kButtonBackground);
    EXPECT_EQ(text->font().family(), QStringLiteral("MS Sans Serif"));
    EXPECT_DOUBLE_EQ(text->font().pointSizeF(), 8.5);
    EXPECT_DOUBLE_EQ(text->tabStopDistance(), 80);
    // The shape covers the full 281 by 257 window, the same area as the other controls. It has to
    // let mouse events through, or it could swallow clicks meant for the buttons.
    EXPECT_TRUE(
        window->findChild<RectangleShape*>()->testAttribute(Qt::WA_TransparentForMouseEvents));
}

// The box reports its lines with a bare LF, so text() cannot be answered from the box without
// losing the CRs. The two checks together show that the exact string survives beside the displayed
// one.
TEST_F(OutputWindowTest, KeepsTheEncodersLineEndsAndShowsTheLines) {
    window->setText(kSpriteText);
    EXPECT_EQ(window->text(), kSpriteText);
    EXPECT_EQ(named<QPlainTextEdit>(*window, "Text1")->toPlainText(),
              QStringLiteral("sprite:\n dc.b 1,1\n dc.w $0E0F,$0000\n"));

    window->setText("other:\r\n");
    EXPECT_EQ(window->text(), "other:\r\n") << "the whole text is replaced";
    EXPECT_EQ(named<QPlainTextEdit>(*window, "Text1")->toPlainText(), QStringLiteral("other:\n"));
}

// The box draws the text exactly as a read-only rich text box with the design font, colours and
// default margin and tab stops does, pixel for pixel: tabs, blanks and line ends included.
TEST_F(OutputWindowTest, ShowsTheTextAsTheRichTextBoxDrewIt) {
    // The sample has a tab inside a line, an empty line, a tab before a comment, a tab at the
    // start of a line and a final line end. These are the places where two text widgets could lay
    // out differently.
    const std::string text = "sprite:\r\n dc.w\t1,1\r\n\r\n dc.w $0E0F,$0000\t; end\r\n\tx\r\n";
    window->setText(text);
    window->show();
    // Both windows must be on screen before they are grabbed, so that the pictures are taken after
    // layout and with the final sizes.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));

    QWidget reference;
    auto* drawn = new QTextEdit(&reference);
    drawn->setGeometry(named<QPlainTextEdit>(*window, "Text1")->geometry());
    drawn->setReadOnly(true);
    drawn->setAcceptRichText(false);
    drawn->setLineWrapMode(QTextEdit::NoWrap);
    drawn->setFont(designFont(8.5, false));
    setBackgroundColor(*drawn, kButtonBackground);
    // The reference gets plain LF line ends, while the window under test was given CR LF. Equal
    // pictures therefore also show that the CRs leave no visible trace.
    drawn->setPlainText(QString::fromStdString(text).replace(QStringLiteral("\r\n"), "\n"));
    reference.resize(window->size());
    reference.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&reference));

    const QImage shown = named<QPlainTextEdit>(*window, "Text1")->grab().toImage();
    const QImage expected = drawn->grab().toImage();
    // A size mismatch stops the test here, since it explains the difference better than a failed
    // image comparison would.
    ASSERT_EQ(shown.size(), expected.size());
    // Both grabs are brought to one pixel format first, so that only the colours are compared and
    // not how each image happens to be stored.
    EXPECT_EQ(shown.convertToFormat(QImage::Format_RGB32),
              expected.convertToFormat(QImage::Format_RGB32));
}

TEST_F(OutputWindowTest, CopyTextPutsTheExactTextOnTheClipboard) {
    window->setText(kSpriteText);
    QTest::mouseClick(named<LabelButton>(*window, "Label4"), Qt::LeftButton);
    EXPECT_EQ(services.clipboardText(), QString::fromStdString(kSpriteText));

    // The clipboard still holds the sprite text from the first click, so finding it empty
    // afterwards proves that an empty text is copied too and not skipped. QString() compares equal
    // to any empty string.
    window->setText("");
    QTest::mouseClick(named<LabelButton>(*window, "Label4"), Qt::LeftButton);
    EXPECT_EQ(services.clipboardText(), QString());
    EXPECT_TRUE(services.calls().empty()) << "no dialog, no message";
}

TEST(OutputWindowClipboard, TheSystemClipboardGetsTheCrLfText) {
    QtPlatformServices services;
    OutputWindow window(services);
    window.setText(kSpriteText);
    // Clearing first means that text left by something else cannot satisfy the check.
    QGuiApplication::clipboard()->clear();
    QTest::mouseClick(named<LabelButton>(window, "Label4"), Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromStdString(kSpriteText));
}

// Saves with the scripted dialog answering the path; the file must hold the text and CR LF.
TEST_F(OutputWindowTest, SavesTheTextAndOneCrLfUnderTheExactName) {
    struct Case {
        const char* name;
        std::string text;
        const char* fileName;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"sprite text", kSpriteText, "sprite.h", QByteArray::fromStdString(kSpriteText + "\r\n")},
        {"empty text", "", "empty.h", QByteArray("\r\n")},
        {"no extension added", "a\r\n", "noextension", QByteArray("a\r\n\r\n")},
        {"UTF-8 sprite name", "sprit\xC3\xA9:\r\n", "utf8.h", QByteArray("sprit\xC3\xA9:\r\n\r\n")},
    };
    for (const Case& c : cases) {
        window->setText(c.text);
        // The path has to be queued before the click, because the click runs the dialog and the
        // whole save before it returns.
        services.queueSave(pathOf(c.fileName));
        clickHeaderButton();
        // The bytes are compared unconverted: "a\r\n" becomes "a\r\n\r\n", an empty text still
        // gives the two bytes CR LF, and the accented letter stays the two bytes C3 A9.
        EXPECT_EQ(readFile(pathOf(c.fileName)), c.bytes) << c.name;
    }
    EXPECT_TRUE(services.callsOf(Kind::YesNo).empty()) << "new files need no question";
    EXPECT_TRUE(errorBoxes().empty());
    // The header filter is preselected, yet the name is used as typed, so no second file with ".h"
    // may appear.
    EXPECT_TRUE(QFile::exists(pathOf("noextension")));
    EXPECT_FALSE(QFile::exists(pathOf("noextension.h")));
}

TEST_F(OutputWindowTest, PreselectsTheHeaderFilterAndProposesTheLastPath) {
    window->setText(kSpriteText);
    services.queueSave(pathOf("first.h"));
    services.queueSave(QString());  // cancelled: nothing happens
    clickHeaderButton();
    clickHeaderButton();

    const auto saves = services.callsOf(Kind::SaveDialog);
    // The count is asserted before the entries are indexed. A missing call ends the test instead
    // of reading past the end of the list.
    ASSERT_EQ(saves.size(), 2u);
    for (const auto& save : saves) {
        EXPECT_EQ(save.filter, kHeaderFilter);
        EXPECT_EQ(save.filterIndex, 3);
        EXPECT_EQ(save.owner, window.get());
    }
    EXPECT_TRUE(saves[0].fileName.isEmpty());
    EXPECT_EQ(saves[1].fileName, pathOf("first.h")) << "remembered while the window lives";
    EXPECT_EQ(services.calls().size(), 2u) << "a cancel asks nothing and reports nothing";

    // A window loaded afresh has forgotten the name.
    window = std::make_unique<OutputWindow>(services);
    // The services outlive the replaced window and their log goes on growing, so the new window's
    // dialog is the last entry.
    services.queueSave(QString());
    clickHeaderButton();
    EXPECT_TRUE(services.callsOf(Kind::SaveDialog).back().fileName.isEmpty());
}

// The same path is saved twice, first answered No and then Yes. Checking the old contents in
// between shows that the file is not touched until the question has been answered.
TEST_F(OutputWindowTest, AnExistingFileIsReplacedOnlyAfterYes) {
    const QString path = pathOf("old.h");
    writeFile(path, "old contents");
    window->setText(kSpriteText);

    services.queueSave(path);
    services.queueAnswer(Answer::No);
    clickHeaderButton();
    EXPECT_EQ(readFile(path), QByteArray("old contents")) << "No ends silently";
    const auto questions = services.callsOf(Kind::YesNo);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].text, QStringLiteral("Overwrite existing file?"));

    services.queueSave(path);
    services.queueAnswer(Answer::Yes);
    clickHeaderButton();
    EXPECT_EQ(readFile(path), QByteArray::fromStdString(kSpriteText + "\r\n"));
    EXPECT_TRUE(errorBoxes().empty());
}

TEST_F(OutputWindowTest, EveryFailureShowsTheErrorBoxAndLeavesTheOldFile) {
    writeFile(pathOf("old.h"), "old contents");
    QDir(folder.path()).mkdir(QStringLiteral("folder.h"));
    window->setText(kSpriteText);

    // Three different causes must end in the same box: a directory that does not exist, a folder
    // standing at the chosen path, and a disk that takes no bytes.
    services.queueSave(pathOf("missing/sprite.h"));
    clickHeaderButton();
    services.queueSave(pathOf("folder.h"));
    services.queueAnswer(Answer::Yes);
    clickHeaderButton();

    // This window shares the scripted services, so its box lands in the same log and brings the
    // total to three.
    OutputWindow onFullDisk(services, fullDisk);
    onFullDisk.setText(kSpriteText);
    services.queueSave(pathOf("old.h"));
    services.queueAnswer(Answer::Yes);
    QTest::mouseClick(named<LabelButton>(onFullDisk, "Label1"), Qt::LeftButton);

    const auto errors = errorBoxes();
    ASSERT_EQ(errors.size(), 3u);
    for (const auto& error : errors) {
        EXPECT_EQ(error.text, QStringLiteral("Error in creating of .h, try again"));
    }
    // A save must not create missing directories on the way to its target.
    EXPECT_FALSE(QDir(pathOf("missing")).exists());
    EXPECT_TRUE(QFileInfo(pathOf("folder.h")).isDir());
    EXPECT_EQ(readFile(pathOf("old.h")), QByteArray("old contents"));
    EXPECT_TRUE(leftoverNames().empty()) << "no half-written temporary file stays behind";
    EXPECT_EQ(window->text(), kSpriteText) << "the text is unchanged";
}

// Failures the system will not produce for a root test run, injected at each step of the save
// to an existing file: the box, the old file byte for byte, no temporary file, and the text.
TEST_F(OutputWindowTest, InjectedFailuresAtEveryStepShowTheErrorBoxAndKeepTheOldFile) {
    const QString path = pathOf("old.h");
    for (const InjectedFault& fault : kInjectedFaults) {
        SCOPED_TRACE(fault.name);
        // The old file is written anew for every fault, so damage done in one round cannot be
        // mistaken for, or hidden by, the result of another.
        writeFile(path, "old contents");
        FailingFileSystem fileSystem(fault.step, fault.error);
        OutputWindow failing(services, fileSystem);
        failing.setText(kSpriteText);
        // Boxes from earlier rounds stay in the log. With two already there, this round must bring
        // the count to three, and back() is then its own box.
        const std::size_t boxesBefore = errorBoxes().size();
        services.queueSave(path);
        services.queueAnswer(Answer::Yes);
        QTest::mouseClick(named<LabelButton>(failing, "Label1"), Qt::LeftButton);

        const auto errors = errorBoxes();
        ASSERT_EQ(errors.size(), boxesBefore + 1);
        EXPECT_EQ(errors.back().text, QStringLiteral("Error in creating of .h, try again"));
        EXPECT_EQ(errors.back().owner, &failing);
        EXPECT_EQ(readFile(path), QByteArray("old contents"));
        EXPECT_TRUE(leftoverNames().empty());
        EXPECT_EQ(failing.text(), kSpriteText);
        // The box says nothing of the reason; this shows the save got as far as the step.
        const bool beforeTemporary = fault.step == FailingFileSystem::Step::CheckWritable ||
                                     fault.step == FailingFileSystem::Step::CreateTemporary;
        // A fault while checking the target or creating the temporary file leaves the counter at
        // 0. A fault at a later step must find exactly one temporary file made, which the leftover
        // check has already shown to be gone.
        EXPECT_EQ(fileSystem.temporaries, beforeTemporary ? 0 : 1);
    }
    // Every round queued a path and a Yes. None left over means that the overwrite question was
    // asked each time, before the injected fault struck.
    EXPECT_TRUE(services.allAnswersUsed());
}

}  // namespace
}  // namespace grivane
