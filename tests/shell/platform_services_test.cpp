// The Qt dialogs, message boxes and clipboard driven for real, and the scripted stand-in.
#include "shell/qt_platform_services.h"
#include "support/modal_helper.h"
#include "support/qt_printers.h"
#include "support/scripted_platform_services.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QComboBox>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace grivane {
namespace {

using testing::whenModal;

// A list alternates display names and patterns, split at bars, and each pair becomes one Qt filter
// with the patterns appended in parentheses. "*.*" turns into "*", since Qt would otherwise match
// only names containing a dot, and semicolons turn into blanks: "Pictures|*.bmp;*.png|" gives
// "Pictures (*.bmp *.png)". A trailing bar adds no further filter, and an empty list gives none.
TEST(NameFilters, FilterListsBecomeQtFilters) {
    struct Case {
        const char* name;
        QString list;
        QStringList filters;
    };
    const Case cases[] = {
        {"open dialog, trailing bar",
         QStringLiteral("Tous les fichiers (*.*)|*.*|Bitmap (*.bmp)|*.bmp|"),
         {QStringLiteral("Tous les fichiers (*.*) (*)"), QStringLiteral("Bitmap (*.bmp) (*.bmp)")}},
        {"header dialog, no trailing bar",
         QStringLiteral("All files (*.*)|*.*|text (*.txt)|*.txt|header (*.h)|*.h"),
         {QStringLiteral("All files (*.*) (*)"), QStringLiteral("text (*.txt) (*.txt)"),
          QStringLiteral("header (*.h) (*.h)")}},
        {"display name without a blank",
         QStringLiteral("All files (*.*)|*.*|Binary(*.bin)|*.bin|"),
         {QStringLiteral("All files (*.*) (*)"), QStringLiteral("Binary(*.bin) (*.bin)")}},
        {"several patterns",
         QStringLiteral("Pictures|*.bmp;*.png|"),
         {QStringLiteral("Pictures (*.bmp *.png)")}},
        {"empty list", QString(), {}},
    };
    for (const Case& c : cases) EXPECT_EQ(toNameFilters(c.list), c.filters) << c.name;
}

// Each test gets its own temporary folder, services object and visible owner window. Members are
// destroyed in reverse order, so the folder is removed after the services and the owner are gone.
class QtServicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes googletest skip the test body, so no test runs with a
        // missing folder.
        ASSERT_TRUE(folder.isValid());
        // The helpers look up child widgets, such as the line edit named fileNameEdit, that exist
        // only in Qt's own dialogs.
        services.setUseNativeDialogs(false);
        owner.show();
    }
    QString pathOf(const char* name) const { return folder.filePath(QString::fromUtf8(name)); }
    // Opening for writing is enough to create an empty file, which the destructor closes. A failed
    // assertion returns from this function only; the calling test carries on.
    static void touch(const QString& path) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    QTemporaryDir folder;
    QtPlatformServices services;
    QWidget owner;
};

// The dialog lists its folder in the background and selects the proposed file when the
// listing arrives; a user types after that, and so does the test: it waits until the folder
// shows the files and the model has nothing more to fetch, then lets the dialog take the
// listing's events. Counts the files shown.
int waitUntilListed(QFileDialog* dialog, int files) {
    auto* model = dialog->findChild<QFileSystemModel*>();
    if (!model) return -1;
    // Rows are counted under the dialog's current folder, so the dialog must already be in the
    // folder the test means.
    const QModelIndex folder = model->index(dialog->directory().absolutePath());
    // The caller reads the count itself.
    static_cast<void>(QTest::qWaitFor(
        [&] { return model->rowCount(folder) >= files && !model->canFetchMore(folder); }, 3000));
    QCoreApplication::processEvents();
    return model->rowCount(folder);
}

// Types the name (when one is given) and clicks the dialog's Open or Save button, as the user
// would. On a loaded machine the dialog's background listing can land late and put the proposed
// name back, or the name completer's popup can come up and take the click, as it would for a
// user; so the name is typed again and the click repeated. Should clicks keep missing (the
// offscreen platform has no real pointer grab), the dialog's own accept() finishes: the slot the
// button runs, with the same resolution of the typed name.
void pressAccept(QFileDialog* dialog, const QString& typed = {}) {
    auto* buttons = dialog->findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    // The button box returns null for a button it doesn't have, so one helper serves both the open
    // and the save dialog.
    QPushButton* accept = buttons->button(QDialogButtonBox::Open);
    if (!accept) accept = buttons->button(QDialogButtonBox::Save);
    ASSERT_NE(accept, nullptr);
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    // A click can close the dialog and let its owner destroy it while the wait below runs events.
    // The guarded pointer then turns null instead of dangling, and the loop and the final check
    // both test it.
    QPointer<QFileDialog> open = dialog;
    // At most 20 rounds with a wait of up to 30 ms each, so about 600 ms of waiting before the
    // fallback.
    for (int attempt = 0; attempt < 20 && open && open->isVisible(); ++attempt) {
        // With no typed name the proposed one stays untouched. Otherwise it is retyped only if the
        // line edit differs, so a round that merely lost its click doesn't type again.
        if (name && !typed.isEmpty() && name->text() != typed) {
            // What the list still has selected (the folder itself, seen when the tests run from
            // some working folders) would be taken along with the typed name; a user typing a
            // name means that name alone.
            for (auto* view : dialog->findChildren<QAbstractItemView*>()) view->clearSelection();
            name->clear();
            QTest::keyClicks(name, typed);
        }
        if (name && name->completer() && name->completer()->popup()->isVisible()) {
            name->completer()->popup()->hide();
        }
        if (accept->isEnabled()) QTest::mouseClick(accept, Qt::LeftButton);
        // The result can be ignored because the loop condition checks visibility again.
        static_cast<void>(QTest::qWaitFor([&] { return !open || !open->isVisible(); }, 30));
    }
    // QFileDialog declares accept() as protected, so it is called by name through the meta-object
    // system.
    if (open && open->isVisible()) QMetaObject::invokeMethod(open.data(), "accept");
}

// Qt's own file dialog: the filter preselected, a name typed into its line edit, then accepted.
TEST_F(QtServicesTest, OpenDialogEndToEnd) {
    touch(pathOf("picture.bmp"));
    touch(pathOf("noextension"));
    // The filter index counts from 1: 2 selects the Bitmap pair, not the first one.
    FileDialogState state{QStringLiteral("Tous les fichiers (*.*)|*.*|Bitmap (*.bmp)|*.bmp|"), 2,
                          pathOf("picture.bmp")};
    QString seenFilter;
    QString proposed;
    int bitmapsShown = 0;
    int allShown = 0;
    // The callback is set up before the dialog runs, because runOpenDialog returns only once the
    // dialog is closed. Everything checked afterwards is copied into locals here, while the dialog
    // still exists.
    whenModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        bitmapsShown = waitUntilListed(dialog, 1);
        seenFilter = dialog->selectedNameFilter();
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        proposed = name->text();

        // Moving to the all-files filter lets the second file appear, so the count grows from 1 to
        // 2.
        dialog->selectNameFilter(dialog->nameFilters().front());
        allShown = waitUntilListed(dialog, 2);
        pressAccept(dialog, QStringLiteral("noextension"));
    });
    const QString chosen = services.runOpenDialog(&owner, state);

    // toNameFilters yields "Bitmap (*.bmp) (*.bmp)" for this pair; the dialog reports it without
    // the appended pattern group.
    EXPECT_EQ(seenFilter, QStringLiteral("Bitmap (*.bmp)")) << "preselected, shown as given";
    EXPECT_EQ(proposed, QStringLiteral("picture.bmp"));
    EXPECT_EQ(bitmapsShown, 1);
    EXPECT_EQ(allShown, 2) << "all files include a name without a dot";
    EXPECT_EQ(chosen, pathOf("noextension"));
    EXPECT_EQ(state.fileName, chosen) << "the dialog remembers what it returned";
    // The dialog ended on the first filter, yet the state keeps the index it was given.
    EXPECT_EQ(state.filterIndex, 2);
}

TEST_F(QtServicesTest, SaveDialogNeitherAsksNorAddsAnExtensionAndCancelKeepsTheName) {
    touch(pathOf("old.h"));
    FileDialogState state{QStringLiteral("All files (*.*)|*.*|text (*.txt)|*.txt|header (*.h)|*.h"),
                          3, pathOf("old.h")};
    whenModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(waitUntilListed(dialog, 1), 1);
        EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
        EXPECT_EQ(dialog->selectedNameFilter(), QStringLiteral("header (*.h)"));
        // No name is passed, so the proposed old.h is accepted as it stands.
        pressAccept(dialog);
    });
    EXPECT_EQ(services.runSaveDialog(&owner, state), pathOf("old.h"))
        << "an existing file is returned without Qt's own overwrite question";

    // The state still has filter 3, the header filter, so this name without an extension would
    // show any suffix being added.
    state.fileName = pathOf("sprite");
    whenModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        waitUntilListed(dialog, 1);
        pressAccept(dialog);
    });
    EXPECT_EQ(services.runSaveDialog(&owner, state), pathOf("sprite")) << "no .h added";

    whenModal([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
    EXPECT_TRUE(services.runSaveDialog(&owner, state).isEmpty());
    EXPECT_EQ(state.fileName, pathOf("sprite")) << "a cancel keeps the remembered name";
}

// With no file name, a dialog starts in the folder the state names; a file name naming a
// folder of its own wins.
TEST_F(QtServicesTest, FileDialogsStartInTheStatesFolder) {
    QTemporaryDir other;
    ASSERT_TRUE(other.isValid());
    struct Case {
        const char* what;
        QString fileName;
        QString shown;  // the folder the dialog shows
    };
    // Both rows give the state the other folder, so only the file name decides. In the second row
    // sprite.h is never created: its path alone moves the dialog to the fixture's folder.
    const Case cases[] = {
        {"no name", {}, other.path()},
        {"a name in another folder", pathOf("sprite.h"), folder.path()},
    };
    for (const Case& c : cases) {
        FileDialogState state{QStringLiteral("All|*.*|"), 1, c.fileName, other.path()};
        QString shown;
        whenModal([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            shown = dialog->directory().absolutePath();
            dialog->reject();
        });
        EXPECT_TRUE(services.runSaveDialog(&owner, state).isEmpty()) << c.what;
        // Comparing QDir objects instead of strings lets two spellings of one existing folder, say
        // through a symbolic link, count as equal.
        EXPECT_EQ(QDir(shown), QDir(c.shown)) << c.what << ": " << shown.toStdString();
    }
}

TEST_F(QtServicesTest, QuestionHasYesNoWithNoAsDefault) {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool noIsDefault = false;
    whenModal([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        EXPECT_EQ(box->standardButtons(), QMessageBox::Yes | QMessageBox::No);
        noIsDefault = box->defaultButton() == box->button(QMessageBox::No);
        QTest::keyClick(box, Qt::Key_Return);  // Return takes the default
    });
    EXPECT_EQ(services.askYesNo(&owner, QStringLiteral("Overwrite existing file?")), Answer::No);
    EXPECT_EQ(title, QStringLiteral("Grivane"));
    EXPECT_EQ(text, QStringLiteral("Overwrite existing file?"));
    EXPECT_EQ(icon, QMessageBox::Question);
    EXPECT_TRUE(noIsDefault);

    // The second run clicks Yes, which shows that the answer follows the button and isn't simply
    // No every time.
    whenModal([](QWidget* modal) {
        qobject_cast<QMessageBox*>(modal)->button(QMessageBox::Yes)->click();
    });
    EXPECT_EQ(services.askYesNo(&owner, QStringLiteral("Overwrite existing file?")), Answer::Yes);
}

TEST_F(QtServicesTest, ExclamationHasOkOnly) {
    // The starting values differ from the expected ones, so the checks at the end also fail if the
    // callback never ran.
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title;
    whenModal([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        icon = box->icon();
        title = box->windowTitle();
        EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
        EXPECT_EQ(box->text(), QStringLiteral("Error in creating of .h, try again"));
        box->button(QMessageBox::Ok)->click();
    });
    services.showExclamation(&owner, QStringLiteral("Error in creating of .h, try again"));
    EXPECT_EQ(icon, QMessageBox::Warning);
    EXPECT_EQ(title, QStringLiteral("Grivane"));
}

TEST_F(QtServicesTest, ColorDialogRemembersOnlyConfirmedColors) {
    ColorDialogState state;
    QColor offered;
    whenModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QColorDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        offered = dialog->currentColor();
        dialog->setCurrentColor(QColor(0x80, 0xC0, 0xFF));
        dialog->accept();
    });
    // A colour value keeps red in the lowest byte, then green, then blue: red 0x80, green 0xC0 and
    // blue 0xFF make 0x00FFC080.
    EXPECT_EQ(services.runColorDialog(&owner, state), std::optional<ColorValue>(0x00FFC080));
    EXPECT_EQ(offered, QColor(0, 0, 0)) << "black before the first confirmation";
    EXPECT_EQ(state.color, 0x00FFC080);

    whenModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QColorDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        offered = dialog->currentColor();
        // Red is set but then rejected, so the state must keep the earlier colour; a stored red
        // would read 0x000000FF.
        dialog->setCurrentColor(Qt::red);
        dialog->reject();
    });
    EXPECT_EQ(services.runColorDialog(&owner, state), std::nullopt);
    EXPECT_EQ(offered, QColor(0x80, 0xC0, 0xFF));
    EXPECT_EQ(state.color, 0x00FFC080);
}

TEST_F(QtServicesTest, ClipboardTakesPlainTextAsIs) {
    // The carriage returns and the leading blank must survive unchanged.
    const QString text = QStringLiteral("sprite:\r\n dc.b $0E\r\n");
    services.setClipboardText(text);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), text);
    services.setClipboardText(QString());
    EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty());
}

TEST(ScriptedServices, AnswersInOrderAndRecordsWhatTheProgramShowed) {
    ScriptedPlatformServices script;
    // Answers are used up in the order they are queued, so this order has to match the calls
    // below: open, question, two colours, save. A nullopt colour or an empty file name plays a
    // cancelled dialog.
    script.queueOpen(QStringLiteral("/tmp/a.bmp"));
    script.queueAnswer(Answer::Yes);
    script.queueColor(0x00123456);
    script.queueColor(std::nullopt);
    script.queueSave(QString());

    FileDialogState open{QStringLiteral("All|*.*|"), 1, QStringLiteral("old")};
    EXPECT_EQ(script.runOpenDialog(nullptr, open), QStringLiteral("/tmp/a.bmp"));
    EXPECT_EQ(open.fileName, QStringLiteral("/tmp/a.bmp"));
    EXPECT_EQ(script.askYesNo(nullptr, QStringLiteral("Overwrite existing file?")), Answer::Yes);
    ColorDialogState color;
    EXPECT_EQ(script.runColorDialog(nullptr, color), std::optional<ColorValue>(0x00123456));
    EXPECT_EQ(script.runColorDialog(nullptr, color), std::nullopt);
    // The cancelled second call left the colour from the first in place, as the real dialog does.
    EXPECT_EQ(color.color, 0x00123456);
    FileDialogState save{QStringLiteral("Bin|*.bin|"), 2, QStringLiteral("keep")};
    EXPECT_TRUE(script.runSaveDialog(nullptr, save).isEmpty());
    EXPECT_EQ(save.fileName, QStringLiteral("keep"));
    script.showExclamation(nullptr, QStringLiteral("Error"));
    script.setClipboardText(QStringLiteral("text"));

    using Kind = ScriptedPlatformServices::Kind;
    // Open, question, two colour dialogs, save and exclamation make six. Setting the clipboard
    // isn't recorded as a call; its text is read through clipboardText().
    ASSERT_EQ(script.calls().size(), 6u);
    // The record holds the state from before the answer was applied, although open.fileName has
    // changed since.
    EXPECT_EQ(script.calls()[0].fileName, QStringLiteral("old")) << "the name proposed";
    EXPECT_EQ(script.calls()[0].filter, QStringLiteral("All|*.*|"));
    // Index 3 is the second colour call, which was offered the colour confirmed by the first.
    EXPECT_EQ(script.calls()[3].color, 0x00123456) << "the colour the dialog remembered";
    EXPECT_EQ(script.calls()[4].filterIndex, 2);
    EXPECT_EQ(script.callsOf(Kind::Exclamation).size(), 1u);
    EXPECT_EQ(script.callsOf(Kind::YesNo).front().text, QStringLiteral("Overwrite existing file?"));
    EXPECT_EQ(script.clipboardText(), std::optional<QString>(QStringLiteral("text")));
    EXPECT_TRUE(script.allAnswersUsed());
}

TEST(ScriptedServices, AnUnexpectedCallFailsTheTest) {
    // The macro passes only if its block raises exactly one non-fatal failure containing the given
    // text. Each script lives inside the block, so failures raised by its destructor count too.
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedPlatformServices script;
            FileDialogState state;
            EXPECT_TRUE(script.runOpenDialog(nullptr, state).isEmpty());
        },
        "unexpected open dialog: no answer was queued");
    // A question asked while a save answer is next fails once and returns No, leaving the save
    // answer queued. The save call then uses it up; left over, it would add a second failure at
    // destruction.
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedPlatformServices script;
            script.queueSave(QStringLiteral("/tmp/x"));
            EXPECT_EQ(script.askYesNo(nullptr, QStringLiteral("?")), Answer::No);
            FileDialogState state;
            script.runSaveDialog(nullptr, state);
        },
        "the script expected a save dialog next");
    // Nothing is asked here, so the failure comes when the script is destroyed with an answer
    // still queued.
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedPlatformServices script;
            script.queueAnswer(Answer::Yes);
        },
        "never asked for the queued Yes/No question answer");
}

}  // namespace
}  // namespace grivane
