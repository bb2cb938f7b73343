// The golden cases through the windows: each case's picture opened with Open, its options set on
// Form1's controls, and "Create!" writing exactly the expected sprite file, or putting exactly
// the expected text on the clipboard and into the .h file.
#include "mainwindow/main_window.h"
#include "support/golden_cases.h"
#include "support/scripted_platform_services.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace grivane {
namespace {

using test::GoldenCase;

QWidget* topLevel(const char* name) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String(name) && widget->isVisible()) return widget;
    }
    return nullptr;
}

template <typename Control>
Control* control(QWidget& window, const char* name) {
    auto* found = window.findChild<Control*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

QByteArray contentsOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

class CreateGoldenTest : public testing::TestWithParam<GoldenCase> {
protected:
    void TearDown() override {
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void click(QWidget& owner, const char* name) {
        QTest::mouseClick(control<QWidget>(owner, name), Qt::LeftButton);
    }

    // Open, the palette through the colour dialog when the case has its own, the library, the
    // mask and the name, as a user sets them.
    void prepare(const GoldenCase& golden) {
        window = std::make_unique<MainWindow>(services);
        window->show();
        services.queueOpen(QString::fromStdString(golden.picture().string()));
        click(*window, "Label1");

        if (golden.palette() != PaletteSlots::defaults()) {
            click(*window, "Label4");  // Open Palette
            QWidget* palette = topLevel("Form5");
            ASSERT_NE(palette, nullptr);
            const PaletteSlots wanted = golden.palette();
            for (const auto& [button, color] :
                 {std::pair{"Label1", wanted.white}, std::pair{"Label6", wanted.lightGray},
                  std::pair{"Label9", wanted.darkGray}, std::pair{"Label12", wanted.black}}) {
                services.queueColor(color);
                click(*palette, button);
            }
        }
        click(*window, golden.kind() == SpriteKind::Genlib ? "Option4" : "Option6");
        control<QCheckBox>(*window, "Check1")
            ->setChecked(golden.kind() == SpriteKind::GraphlibMasked);
        control<QLineEdit>(*window, "Text3")->setText(QString::fromStdString(golden.spriteName()));
    }

    QTemporaryDir folder;
    ScriptedPlatformServices services;
    std::unique_ptr<MainWindow> window;
};

TEST_P(CreateGoldenTest, BinFileAndTextsByteForByte) {
    const GoldenCase& golden = GetParam();
    prepare(golden);

    if (const std::optional<std::string> expected = golden.expected(OutputFormat::Bin)) {
        SCOPED_TRACE("BIN");
        const QString path = folder.filePath(QStringLiteral("sprite.bin"));
        click(*window, "Option1");
        services.queueSave(path);
        click(*window, "Label2");
        EXPECT_EQ(contentsOf(path), QByteArray::fromStdString(*expected));
    }
    for (const auto& [format, option] :
         {std::pair{OutputFormat::Asm, "Option2"}, std::pair{OutputFormat::C, "Option3"}}) {
        const std::optional<std::string> expected = golden.expected(format);
        if (!expected) continue;
        SCOPED_TRACE(option);
        click(*window, option);
        click(*window, "Label2");
        QWidget* output = topLevel("Form3");
        ASSERT_NE(output, nullptr);

        click(*output, "Label4");  // Copy text
        ASSERT_TRUE(services.clipboardText());
        EXPECT_EQ(services.clipboardText()->toStdString(), *expected);

        // The saved header holds the text and one line end more.
        const QString header = folder.filePath(QString::fromLatin1(option) + ".h");
        services.queueSave(header);
        click(*output, "Label1");  // Create .h file
        EXPECT_EQ(contentsOf(header), QByteArray::fromStdString(*expected + "\r\n"));
    }
    EXPECT_TRUE(services.allAnswersUsed());
}

INSTANTIATE_TEST_SUITE_P(Cases, CreateGoldenTest, testing::ValuesIn(test::goldenCases()),
                         [](const testing::TestParamInfo<GoldenCase>& info) {
                             return info.param.name;
                         });

}  // namespace
}  // namespace grivane
