// The focus after Qt's real dialogs and message boxes: back on the window and control that had
// it, so that a second Ctrl+S in the output window saves again.
#include "mainwindow/main_window.h"
#include "output/output_window.h"
#include "shell/qt_platform_services.h"
#include "support/controls.h"
#include "support/modal_helper.h"

#include <functional>
#include <memory>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace grivane {
namespace {

using testing::named;
using testing::whenModal;

// Runs the main window on QtPlatformServices instead of scripted answers, so that real modal
// dialogs open, take the focus and have to give it back.
class DialogFocusTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        // Qt's own dialog is made of widgets, so the test can find its name field and accept it; a
        // native one would offer no such children.
        services.setUseNativeDialogs(false);
        window = std::make_unique<MainWindow>(services);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        window->outputWindow().setText("sprite:\r\n");
        // Owned by the output window, so the pointer is good only until TearDown resets the main
        // window.
        textBox = named<QPlainTextEdit>(window->outputWindow(), "Text1");
    }
    void TearDown() override {
        window.reset();
        // No event loop runs between tests, so objects left to deleteLater() are deleted here,
        // before the next test starts.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The user clicks into the output window's text.
    void focusTheOutputText() {
        // Activation comes from the window system with a delay, and QApplication::focusWidget()
        // stays null until the window is active, hence the wait before the focus is set.
        window->outputWindow().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window->outputWindow()));
        textBox->setFocus(Qt::MouseFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), textBox);
    }
    // To whatever has the focus, as the user's key goes; with nothing focused, nowhere.
    void pressCtrlS() {
        if (QWidget* target = QApplication::focusWidget()) {
            QTest::keyClick(target, Qt::Key_S, Qt::ControlModifier);
        }
    }
    bool focusIsBackOnTheText() {
        // Polled, since the activation may return only some time after the dialog has closed.
        return QTest::qWaitFor([this] {
            return QApplication::activeWindow() == &window->outputWindow() &&
                   QApplication::focusWidget() == textBox;
        });
    }

    QTemporaryDir folder;
    QtPlatformServices services;
    std::unique_ptr<MainWindow> window;
    QPlainTextEdit* textBox = nullptr;
};

TEST_F(DialogFocusTest, TheOutputWindowKeepsTheFocusAcrossItsSaveDialog) {
    const QString header = folder.filePath(QStringLiteral("sprite.h"));
    const auto choose = [header](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        // The name typed, whatever the background listing has selected meanwhile.
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        for (auto* view : dialog->findChildren<QAbstractItemView*>()) view->clearSelection();
        name->setText(header);
        // QFileDialog declares accept() protected, so it is invoked by name.
        QMetaObject::invokeMethod(dialog, "accept");
    };
    struct Step {
        const char* what;
        std::function<void()> answer;
        // Whether the header exists after the step, not whether the step wrote it: it stays true
        // after the No.
        bool written;
    };
    // The order matters, as all steps share one path: cancelling leaves no file, saving creates
    // it, and only then can the third step meet the overwrite question.
    const Step steps[] = {
        {"cancelled",
         [] { whenModal([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); }); }, false},
        {"saved", [&] { whenModal(choose); }, true},
        {"saved again, Overwrite answered No",
         [&] {
             whenModal([&](QWidget* modal) {
                 // Set up before the name is accepted, so that the answer is already waiting when
                 // the question appears.
                 whenModal([](QWidget* box) {
                     ASSERT_NE(qobject_cast<QMessageBox*>(box), nullptr);
                     qobject_cast<QMessageBox*>(box)->button(QMessageBox::No)->click();
                 });
                 choose(modal);
             });
         },
         true},
    };
    // Focused once only: each later Ctrl+S reaches the text box just because the step before gave
    // the focus back.
    focusTheOutputText();
    for (const Step& step : steps) {
        // Armed before the key, because the modal dialog runs inside pressCtrlS() and holds it
        // until answered.
        step.answer();
        pressCtrlS();
        EXPECT_EQ(QFile::exists(header), step.written) << step.what;
        EXPECT_TRUE(focusIsBackOnTheText())
            << step.what << ": the focus is on "
            << (QApplication::focusWidget()
                    ? QApplication::focusWidget()->objectName().toStdString()
                    : std::string("nothing"));
    }
}

}  // namespace
}  // namespace grivane
