// The sheet bound against the data the sheet's jobs write: never less, whatever the frames'
// colours and the options that shape the data.
#include "cli/sheet_bound.h"

#include "cli/convert_job.h"

#include <cstdint>
#include <random>
#include <string>

#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace grivane {
namespace {

// A sheet of 8 x 3 frames of 5 x 3 in the default greys from a fixed seed, frames 3 and 7 all
// White (they draw nothing) and frame 12 a copy of frame 2 (a repeat). A multiple of eight, so
// that the bound's count is not rounded up and a part left out of it shows.
QImage sheetPicture() {
    const PaletteSlots palette = PaletteSlots::defaults();
    const ColorValue greys[] = {palette.black, palette.darkGray, palette.lightGray, palette.white};
    std::mt19937 random(31);
    std::uniform_int_distribution<int> pick(0, 3);
    QImage image(40, 9, QImage::Format_RGB32);
    for (int y = 0; y < 9; ++y) {
        for (int x = 0; x < 40; ++x) {
            const int frame = y / 3 * 8 + x / 5;
            const ColorValue color = frame == 3 || frame == 7 ? palette.white : greys[pick(random)];
            image.setPixel(x, y, qRgb(redOf(color), greenOf(color), blueOf(color)));
        }
    }
    for (int y = 3; y < 6; ++y) {
        for (int x = 20; x < 25; ++x) image.setPixel(x, y, image.pixel(x - 10, y - 3));
    }
    return image;
}

TEST(SheetBound, NeverLessThanTheDataWritten) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string picture = dir.filePath("sheet.png").toStdString();
    ASSERT_TRUE(sheetPicture().save(QString::fromStdString(picture)));
    const SheetGrid grid = *sheetGrid(40, 9, {5, 3});
    struct Options {
        const char* name;
        bool table, mirror, crop, dedupe, skipEmpty;
    };
    const Options optionSets[] = {
        {"plain", false, false, false, false, false},
        {"--table", true, false, false, false, false},
        {"--mirror", false, true, false, false, false},
        {"--crop", false, false, true, false, false},
        {"--dedupe --skip-empty", false, false, false, true, true},
        {"--table --mirror --crop", true, true, true, false, false},
        {"all", true, true, true, true, true},
    };
    for (const OutputForm& form : outputForms()) {
        for (const SpriteKind kind :
             {SpriteKind::Genlib, SpriteKind::Graphlib, SpriteKind::GraphlibMasked}) {
            for (const Options& options : optionSets) {
                SCOPED_TRACE(std::string(form.format) + " " + std::string(form.syntax) + " " +
                             std::to_string(static_cast<int>(kind)) + " " + options.name);
                ConvertJob job;
                job.picture = picture;
                job.kind = kind;
                job.form = &form;
                job.spriteName = "walk";
                job.palette = PaletteSlots::defaults();
                job.frames = grid.frame;
                job.table = options.table && form.table;
                job.mirror = options.mirror;
                job.crop = options.crop;
                job.dedupe = options.dedupe;
                job.skipEmpty = options.skipEmpty;
                job.output = dir.filePath("out").toStdString();
                const JobReport report = runJob(job);
                ASSERT_TRUE(report.problems.empty()) << report.problems.front().reason;
                const auto written =
                    static_cast<std::uint64_t>(QFileInfo(dir.filePath("out")).size());
                const std::uint64_t bound = sheetDataBound(job, grid);
                EXPECT_LE(written, bound);
                // Close, where every frame is stored whole: the names' digits.
                if (!options.crop && !options.dedupe) {
                    EXPECT_LE(bound, written + written / 16);
                }
            }
        }
    }
}

}  // namespace
}  // namespace grivane
