// The golden cases through the core: each case's picture, loaded as the programs load it, gives
// every expected file byte for byte.
#include "conversion/sprite_layouts.h"
#include "conversion/sprite_text.h"
#include "picture/picture_loader.h"
#include "picture/qt_picture_decoder.h"
#include "support/golden_cases.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace grivane {
namespace {

using test::GoldenCase;

// Runs the test below once for each golden case, with the case as its parameter.
class GoldenTest : public testing::TestWithParam<GoldenCase> {};

TEST_P(GoldenTest, EveryPinnedFormByteForByte) {
    const GoldenCase& golden = GetParam();
    PictureLoadOptions options;
    // The Qt decoder is handed to the loader as its fallback, so golden pictures may also be in
    // formats that need it.
    options.fallback = decodeWithQt;
    const PictureLoadResult loaded = loadPicture(golden.picture(), options);
    ASSERT_TRUE(loaded.picture) << golden.picture();
    // A reference into the load result, which must therefore outlive every use of the picture.
    const PictureSurface& picture = loaded.picture->surface;

    // Counts the forms that have an expected file. Without the check at the end, a case with none
    // would pass without comparing anything.
    int pinned = 0;
    for (const OutputFormat format : test::kEveryFormat) {
        const std::optional<std::string> expected = golden.expected(format);
        if (!expected) continue;
        ++pinned;
        // Every plane path this processor runs, the scalar reference included.
        for (const PlanePath path : supportedPlanePaths()) {
            SCOPED_TRACE(planePathName(path));
            const Sprite sprite = buildSprite(golden.kind(), picture, golden.palette(), path);
            if (format == OutputFormat::Bin) {
                // The bytes are put into a string because the expected file is held as one; the
                // comparison covers length and zero bytes too.
                EXPECT_EQ(std::string(sprite.bytes.begin(), sprite.bytes.end()), *expected)
                    << "BIN";
            } else {
                EXPECT_EQ(printSpriteText(sprite, textDialectFor(format), golden.spriteName()),
                          *expected)
                    << GoldenCase::expectedName(format);
            }
        }
        // The calls that take no plane path and go from picture to output in one step must give
        // the same file as the two-step route above.
        if (format == OutputFormat::Bin) {
            const std::vector<std::uint8_t> bytes =
                spriteBytes(golden.kind(), picture, golden.palette());
            EXPECT_EQ(std::string(bytes.begin(), bytes.end()), *expected) << "BIN";
        } else {
            EXPECT_EQ(
                spriteText(golden.kind(), picture, golden.palette(), format, golden.spriteName()),
                *expected)
                << GoldenCase::expectedName(format);
        }
    }
    EXPECT_GT(pinned, 0) << "the case pins no form";
}

INSTANTIATE_TEST_SUITE_P(Cases, GoldenTest, testing::ValuesIn(test::goldenCases()),
                         [](const testing::TestParamInfo<GoldenCase>& info) {
                             // The case name becomes part of the test name, so it must be unique
                             // and made of characters GoogleTest accepts there.
                             return info.param.name;
                         });

}  // namespace
}  // namespace grivane
