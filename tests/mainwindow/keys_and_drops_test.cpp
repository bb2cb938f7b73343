// The group driven from the keyboard and by files dropped from a file manager, and the status
// line that shows the start of its messages.
#include "mainwindow/main_window.h"
#include "mainwindow/picture_box.h"
#include "output/output_window.h"
#include "palette/palette_window.h"
#include "shell/about_box.h"
#include "shell/label_button.h"
#include "shell/title_bar.h"
#include "support/ase_files.h"
#include "support/controls.h"
#include "support/modal_helper.h"
#include "support/picture_files.h"
#include "support/scripted_platform_services.h"
#include "support/test_files.h"

#include <functional>
#include <memory>

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

namespace grivane {
namespace {

using Kind = ScriptedPlatformServices::Kind;
using testing::named;
using testing::whenModal;

// Deletions asked for with deleteLater() wait as DeferredDelete events; sending them here, for
// every receiver, carries them out without returning to an event loop.
void flushUnloads() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// The fixture builds one group around a main window and a scripted set of platform services. The
// tests reach the other windows through the main window, so a pointer to any of them is good only
// until TearDown().
class GroupTest : public ::testing::Test {
protected:
    // Keys are sent to the focus widget or the active window, so the group has to be exposed and
    // active before a test body starts. A fatal failure here makes gtest skip the body.
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        window = std::make_unique<MainWindow>(services);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        activate(*window);
    }
    // The order matters: destroying the main window may post deferred deletions, and flushing
    // afterwards keeps them from reaching into the next group. One test also calls this by hand,
    // in the middle of its body.
    void TearDown() override {
        window.reset();
        flushUnloads();
    }

    // A hidden window cannot become active, hence show() first. A failed wait is a fatal failure
    // that leaves only this helper; the calling test goes on.
    static void activate(QWidget& member) {
        member.show();
        member.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&member)) << member.objectName().toStdString();
    }
    // The group's windows, the palette and the preview shown so that they take keys and drops.
    std::vector<QWidget*> members() {
        // The button's caption tells the state: "Open Palette" means the palette is closed.
        // Toggling only then lets a test call members() again without closing it.
        if (named<LabelButton>(*window, "Label4")->text() == "Open Palette") {
            window->togglePalette();
        }
        // isLoaded() is asked first, so the visibility is read only from a preview that is loaded.
        if (!window->group().preview().isLoaded() || !window->group().preview().get().isVisible()) {
            window->group().togglePreview();
        }
        return {window.get(), &window->group().titleBar().get(), &window->outputWindow(),
                &window->paletteWindow(), &window->group().preview().get()};
    }
    // A key as the user presses it: to whatever has the focus in the active window.
    static void press(QKeySequence key) {
        // The focus widget is null when no control of the active window has the focus; the key
        // then goes to the window itself.
        QWidget* target = QApplication::focusWidget();
        if (!target) target = QApplication::activeWindow();
        ASSERT_NE(target, nullptr);
        // Only the first combination of the sequence is pressed, so a sequence of several chords
        // would be cut short. The modifiers travel with it, including the keypad flag that tells
        // Enter on the keypad from Return.
        const QKeyCombination combination = key[0];
        QTest::keyClick(target, combination.key(), combination.keyboardModifiers());
    }
    // The picture is written into the temporary folder. A failed save is recorded, but the path is
    // still returned.
    QString picture(const QString& name, QSize size) {
        const QString path = folder.filePath(name);
        EXPECT_TRUE(test::stripes(size.width(), size.height()).save(path));
        return path;
    }
    QLineEdit* statusLine() { return named<QLineEdit>(*window, "Text2"); }
    // Where the line draws its cursor: near its left edge while it shows the text's start.
    int cursorLeft() {
        // The cursor's index says nothing about how far the text is scrolled; this rectangle, in
        // the line's own coordinates, does.
        return statusLine()->inputMethodQuery(Qt::ImCursorRectangle).toRect().left();
    }

    QTemporaryDir folder;
    // Declared before the window that is given it, so that it is destroyed after it. It also
    // outlives a TearDown() and SetUp() within one test, and its log of calls then goes on
    // growing.
    ScriptedPlatformServices services;
    std::unique_ptr<MainWindow> window;
};

// Each key does what its button does, from every window of the group, whichever control has
// the focus: the sprite name's box takes typing, and none of these keys.
TEST_F(GroupTest, TheGroupsKeysWorkFromEveryWindowWhateverHasTheFocus) {
    // One row of the key table: "before" runs just ahead of the press, "check" just after it.
    struct Key {
        const char* name;
        QKeySequence key;
        std::function<void()> before;  // the answer the command will ask for
        std::function<void(const std::string& where)> check;
    };
    // The services keep every call, so the expected number is a running total. Five windows, plus
    // a second round on the main window, bring it to 6.
    int opens = 0;
    const Key keys[] = {
        {"Ctrl+O", QKeySequence(Qt::CTRL | Qt::Key_O), [&] { services.queueOpen(QString()); },
         [&](const std::string& where) {
             EXPECT_EQ(services.callsOf(Kind::OpenDialog).size(), ++opens) << where;
         }},
        {"Ctrl+Return", QKeySequence(Qt::CTRL | Qt::Key_Return),
         [&] { window->setStatusText(QString()); },
         [&](const std::string& where) {
             // No picture is loaded in this test, so the command ends with this message. The
             // status was emptied just before, so the text cannot be left over from an earlier
             // press.
             EXPECT_EQ(window->statusText(), " No picture in picture box") << where;
         }},
        {"Ctrl+Enter on the keypad",
         QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Enter)),
         [&] { window->setStatusText(QString()); },
         [&](const std::string& where) {
             EXPECT_EQ(window->statusText(), " No picture in picture box") << where;
         }},
        {"Ctrl+P twice", QKeySequence(Qt::CTRL | Qt::Key_P), [] {},
         [&](const std::string& where) {
             // members() left the palette open, so the first press closes it.
             EXPECT_EQ(named<LabelButton>(*window, "Label4")->text(), "Open Palette") << where;
             EXPECT_FALSE(window->paletteWindow().isVisible()) << where;
             // Pressed on the palette, the key took that window away.
             if (!QApplication::activeWindow()) activate(*window);
             // The second press opens it again, which leaves the group as it was for the keys and
             // windows that follow.
             press(QKeySequence(Qt::CTRL | Qt::Key_P));
             EXPECT_EQ(named<LabelButton>(*window, "Label4")->text(), "Close Palette") << where;
             EXPECT_TRUE(window->paletteWindow().isVisible()) << where;
         }},
        {"F1", QKeySequence(Qt::Key_F1),
         [] {},  // the About box is closed with "OK" inside the key press, below
         [](const std::string&) {}},
    };
    for (QWidget* member : members()) {
        for (const bool onTheName : {false, true}) {
            activate(*member);
            if (onTheName && member == window.get()) named<QLineEdit>(*window, "Text3")->setFocus();
            // The name's box is in the main window, so the other windows have no second round.
            if (onTheName && member != window.get()) continue;
            const std::string where =
                member->objectName().toStdString() + (onTheName ? ", focus on the name" : "");
            for (const Key& k : keys) {
                // Needed before each key: the one before may have hidden the palette or opened a
                // box and so moved the activation.
                activate(*member);
                k.before();
                bool aboutShown = false;
                if (k.key == QKeySequence(Qt::Key_F1)) {
                    // Arranged ahead of the press, because the About box runs inside it and
                    // press() returns only once the box is closed.
                    whenModal([&](QWidget* modal) {
                        auto* box = qobject_cast<AboutBox*>(modal);
                        ASSERT_NE(box, nullptr) << where;
                        aboutShown = true;
                        box->accept();
                    });
                }
                press(k.key);
                k.check(k.name + std::string(" from ") + where);
                if (k.key == QKeySequence(Qt::Key_F1)) {
                    // This stands in for the empty check of F1: the flag is set only if the box
                    // came up during the press.
                    EXPECT_TRUE(aboutShown) << where;
                }
            }
            // Had the box taken any of the keys as typing, its text would differ from the initial
            // name.
            EXPECT_EQ(named<QLineEdit>(*window, "Text3")->text(), "sprite") << where;
        }
    }
}

// Ctrl+Q is "X": every window of the group unloaded and the program told to end.
TEST_F(GroupTest, CtrlQFromEachWindowOfAFreshGroup) {
    for (const char* name : {"Form1", "Form2", "Form3", "Form5", "FormPreview"}) {
        // Ctrl+Q ends the group, so each name needs a new one. The first round throws away the
        // group gtest has just set up, and gtest's own TearDown() takes the last.
        TearDown();
        SetUp();
        QWidget* target = nullptr;
        // The windows are looked up anew each round, since pointers from the previous group are
        // dangling. members() also opens the palette and the preview, so that they can be the
        // target.
        for (QWidget* member : members()) {
            if (member->objectName() == name) target = member;
        }
        ASSERT_NE(target, nullptr) << name;
        // The spy has to exist before the press, as it counts only signals sent after it was
        // connected.
        QSignalSpy closed(window.get(), &MainWindow::closed);
        activate(*target);
        press(QKeySequence(Qt::CTRL | Qt::Key_Q));
        EXPECT_EQ(closed.count(), 1) << name;
        // The main window is only hidden: the fixture still owns it, so it can be asked about the
        // rest of its group.
        EXPECT_FALSE(window->isVisible()) << name;
        EXPECT_FALSE(window->group().output().isLoaded()) << name;
        EXPECT_FALSE(window->group().palette().isLoaded()) << name;
    }
}

// Copy and save belong to the output window: there, they work whatever has the focus; on the
// main window the same keys do nothing.
TEST_F(GroupTest, TheOutputWindowsKeysCopyAndSave) {
    OutputWindow& output = window->outputWindow();
    output.setText(" dc.b $01\r\n");
    activate(*window);
    // These two presses come first, while the clipboard and the log of save dialogs are still
    // untouched; anything found there would come from the main window.
    press(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
    press(QKeySequence(Qt::CTRL | Qt::Key_S));
    EXPECT_FALSE(services.clipboardText().has_value());
    EXPECT_TRUE(services.callsOf(Kind::SaveDialog).empty());

    for (const bool onTheText : {false, true}) {
        activate(output);
        // With the focus in the text box, the keys meet an editor that has key handling of its
        // own.
        if (onTheText) output.findChild<QPlainTextEdit*>("Text1")->setFocus();
        press(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
        EXPECT_EQ(services.clipboardText(), QString(" dc.b $01\r\n")) << onTheText;
        // The answer is queued before the key, because the save dialog asks for it during the
        // press.
        services.queueSave(QString());
        press(QKeySequence(Qt::CTRL | Qt::Key_S));
        const auto saves = services.callsOf(Kind::SaveDialog);
        // The calls add up over both rounds: one after the first, two after the second.
        ASSERT_EQ(saves.size(), onTheText ? 2u : 1u);
        EXPECT_EQ(saves.back().filter, "All files (*.*)|*.*|text (*.txt)|*.txt|header (*.h)|*.h");
    }
}

// A message is read from its first word: after every write the line shows its start, and the
// whole text is its tooltip.
TEST_F(GroupTest, TheStatusLineShowsTheStartOfEveryMessage) {
    // The 200 letters make the text wider than the line. QLineEdit::setText() leaves the cursor at
    // the end and scrolls to it, so the start shows only if the window moves the cursor back.
    const QString long1 = " Could not load " + QString(200, u'x') + ".png: not a picture.";
    window->setStatusText(long1);
    EXPECT_EQ(statusLine()->cursorPosition(), 0);
    EXPECT_LT(cursorLeft(), 10) << "the view is at the start";
    EXPECT_EQ(statusLine()->toolTip(), long1);

    // Appending must move the view back as well, and the tooltip must hold the joined text, not
    // just the added part.
    window->appendStatusText(" Done!");
    EXPECT_EQ(statusLine()->cursorPosition(), 0);
    EXPECT_LT(cursorLeft(), 10);
    EXPECT_EQ(statusLine()->toolTip(), long1 + " Done!");

    // Written by Open itself, with a path too long for the line.
    const QString deep = folder.filePath(QString(150, u'd') + "/missing.png");
    // The folder of 150 letters is never created, so opening fails and the message with the long
    // path comes from the window's own code.
    window->openFile(deep);
    EXPECT_TRUE(window->statusText().startsWith(" Could not load "));
    EXPECT_EQ(statusLine()->cursorPosition(), 0);
    EXPECT_LT(cursorLeft(), 10);
    EXPECT_EQ(statusLine()->toolTip(), window->statusText());

    window->setStatusText(QString());
    // The tooltip follows the text when it is emptied too, rather than keeping the last message.
    EXPECT_TRUE(statusLine()->toolTip().isEmpty());
}

// The policy alone is not enough proof, so each line is also clicked. A focus resting there would
// matter to the group's keys, which go to the focus widget first.
TEST_F(GroupTest, TheReadOnlyLinesNeverTakeTheFocus) {
    for (const char* name : {"Text1", "Text2"}) {
        auto* line = named<QLineEdit>(*window, name);
        EXPECT_EQ(line->focusPolicy(), Qt::NoFocus) << name;
        EXPECT_FALSE(line->hasFocus()) << name << " at start";
        QTest::mouseClick(line, Qt::LeftButton);
        EXPECT_FALSE(line->hasFocus()) << name << " after a click";
    }
    EXPECT_NE(QApplication::focusWidget(), named<QLineEdit>(*window, "Text1"));
}

// A drag as a file manager starts it: URLs (and their text), the actions it offers.
struct Drag {
    QList<QUrl> urls;
    QString text;
    // The default serves drags written without actions, such as the one of plain text.
    Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
};

// Files as a file manager drags them, offering every action.
Drag filesDrag(QList<QUrl> urls) {
    return {std::move(urls), {}, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction};
}

// What the window answered to each step. The move is sent even after a refused enter, so its
// answer stands by itself.
struct DragResult {
    bool enterAccepted;
    bool moveAccepted;
    bool dropAccepted;
    Qt::DropAction action;
};

// Sent to the platform window, as the window system delivers a drag.
DragResult dragOnto(QWidget& member, const Drag& drag) {
    // The events keep only a pointer to the data, so it has to outlive all of them.
    QMimeData data;
    if (!drag.urls.isEmpty()) data.setUrls(drag.urls);
    if (!drag.text.isEmpty()) data.setText(drag.text);
    // The handle exists only once the window has been created natively, so the member must have
    // been shown before.
    QWindow* target = member.windowHandle();
    // The centre of the window usually lies over some child widget, so the drag has to work there
    // and not just on bare background.
    const QPoint at(member.width() / 2, member.height() / 2);
    QDragEnterEvent enter(at, drag.actions, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    QDragMoveEvent move(at, drag.actions, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &move);
    QDropEvent drop(at, drag.actions, &data, Qt::LeftButton, Qt::NoModifier);
    // As in a real drag, a refused enter is followed by a leave and never by a drop. The unsent
    // drop event stays in its initial ignored state, so dropAccepted is then false.
    if (enter.isAccepted()) {
        QCoreApplication::sendEvent(target, &drop);
    } else {
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(target, &leave);
    }
    return {enter.isAccepted(), move.isAccepted(), drop.isAccepted(), drop.dropAction()};
}

TEST_F(GroupTest, APictureDroppedOnAnyWindowOpensAsOpenDoes) {
    const QString small = picture("small.png", {16, 8});
    const QString other = picture("other.png", {24, 12});
    // The width is what makes this one too large: its height of 10 is less than the 12 of the
    // picture above, which loads.
    const QString oversized = picture("big.png", {241, 10});
    // The suffix promises a picture and the content is text, so the refusal has to come from
    // reading the file.
    const QString notes = folder.filePath("notes.png");
    test::writeFile(notes, "not a picture\n");
    const QString walk = folder.filePath("walk.ase");
    const test::ase::Bytes walkBytes = test::ase::bytesOf(test::ase::walkCycle(20, 6));
    test::writeFile(walk, QByteArray(reinterpret_cast<const char*>(walkBytes.data()),
                                     qsizetype(walkBytes.size())));
    // An empty fileLine marks a file that is accepted as a drop but fails to open: the drag is
    // judged before the content is read.
    struct Case {
        const char* what;
        Drag drag;
        QString fileLine;
        QString statusStart;
    };
    // The two failing files come after good ones on purpose: the line still names the previous
    // picture when they are dropped, so finding it empty shows that it was cleared.
    const Case cases[] = {
        {"a picture", filesDrag({QUrl::fromLocalFile(small)}), " " + small,
         " Image 16x8 (pixels)."},
        {"two pictures: the first",
         filesDrag({QUrl::fromLocalFile(other), QUrl::fromLocalFile(small)}), " " + other,
         " Image 24x12 (pixels)."},
        {"with the path as text too",
         {{QUrl::fromLocalFile(small)}, small, Qt::CopyAction | Qt::MoveAction},
         " " + small,
         " Image 16x8 (pixels)."},
        {"offered as a link only",
         {{QUrl::fromLocalFile(small)}, {}, Qt::LinkAction},
         " " + small,
         " Image 16x8 (pixels)."},
        {"a layered picture of three frames", filesDrag({QUrl::fromLocalFile(walk)}), " " + walk,
         " Image 20x6 (pixels)."},
        {"too large", filesDrag({QUrl::fromLocalFile(oversized)}), "", " Invalid picture"},
        {"not a picture", filesDrag({QUrl::fromLocalFile(notes)}), "", " Could not load " + notes},
    };
    for (QWidget* member : members()) {
        for (const Case& c : cases) {
            const std::string what = c.what + (" on " + member->objectName().toStdString());
            // A marker text, so that the status checked below must have been written by this drop.
            window->setStatusText(QStringLiteral(" before"));
            const DragResult result = dragOnto(*member, c.drag);
            EXPECT_TRUE(result.enterAccepted && result.moveAccepted && result.dropAccepted) << what;
            // In a move the source removes its file once the drop is done. Most of these drags
            // offer a move among their actions, so the window has to choose another one.
            EXPECT_NE(result.action, Qt::MoveAction) << what << ": the file manager keeps it";
            EXPECT_EQ(window->fileLine(), c.fileLine) << what;
            EXPECT_TRUE(window->statusText().startsWith(c.statusStart))
                << what << ": " << window->statusText().toStdString();
            // The sprite's name does not follow the name of the dropped file.
            EXPECT_EQ(named<QLineEdit>(*window, "Text3")->text(), "sprite") << what;
        }
    }
    EXPECT_TRUE(services.calls().empty()) << "a drop asks nothing";
}

TEST_F(GroupTest, EverythingElseIsRefusedByTheDragCursor) {
    const QString small = picture("small.png", {16, 8});
    struct Refused {
        const char* what;
        Drag drag;
    };
    // Each row breaks one condition for a drop. The web address ahead of a good file shows that
    // the first URL decides, just as the first of two pictures is the one opened.
    const Refused cases[] = {
        {"text", {{}, QStringLiteral("hello")}},
        {"a web address", filesDrag({QUrl("https://example.org/sprite.png")})},
        {"a web address before a file",
         filesDrag({QUrl("https://example.org/sprite.png"), QUrl::fromLocalFile(small)})},
        {"a folder", filesDrag({QUrl::fromLocalFile(folder.path())})},
        {"a move only", {{QUrl::fromLocalFile(small)}, {}, Qt::MoveAction}},
    };
    for (QWidget* member : members()) {
        for (const Refused& c : cases) {
            const std::string what = c.what + (" on " + member->objectName().toStdString());
            window->setStatusText(QStringLiteral(" before"));
            const DragResult result = dragOnto(*member, c.drag);
            EXPECT_FALSE(result.enterAccepted) << what;
            EXPECT_FALSE(result.dropAccepted) << what;
            // A refused drag must leave no trace: the marker is still there and no file is named.
            EXPECT_EQ(window->statusText(), " before") << what;
            EXPECT_TRUE(window->fileLine().isEmpty()) << what;
        }
    }
}

// While a dialog is open the group takes no drop, as it takes no click.
TEST_F(GroupTest, NoDropWhileADialogIsOpen) {
    const QString small = picture("small.png", {16, 8});
    // It starts as false, so the test also fails if the callback never runs.
    bool refused = false;
    // Set up before about(), which returns only after the box is closed. The callback runs while
    // the box is open, tries the drop on the main window behind it, then closes the box.
    whenModal([&](QWidget* modal) {
        refused = !dragOnto(*window, filesDrag({QUrl::fromLocalFile(small)})).enterAccepted;
        static_cast<QDialog*>(modal)->accept();
    });
    window->about();
    EXPECT_TRUE(refused);
    EXPECT_TRUE(window->fileLine().isEmpty());
}

}  // namespace
}  // namespace grivane
