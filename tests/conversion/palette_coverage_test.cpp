// The coverage report: counts per slot in the test order, the unmatched pixels, the padding.
#include "conversion/palette_coverage.h"

#include "conversion/print_coverage.h"
#include "conversion/recording_host.h"
#include "conversion/sprite_encoder.h"
#include "conversion/sprite_layouts.h"
#include "conversion/test_pictures.h"

#include <algorithm>
#include <random>
#include <set>

#include <gtest/gtest.h>

namespace grivane {

namespace {

using test::drawPicture;

// Pixel by pixel, the first slot in the order Black, Light Gray, Dark Gray, White.
PaletteCoverage naiveCoverage(const PictureSurface& picture, const PaletteSlots& slots) {
    PaletteCoverage coverage;
    std::set<ColorValue> colors;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const ColorValue c = picture.Point(x, y);
            // The chain gives each pixel to one counter at most, so when two slots hold the same
            // colour the later one stays at 0. This order has to match the order the tested code
            // uses, or the shared-slot cases below would disagree.
            if (c == slots.black) {
                ++coverage.black;
            } else if (c == slots.lightGray) {
                ++coverage.lightGray;
            } else if (c == slots.darkGray) {
                ++coverage.darkGray;
            } else if (c == slots.white) {
                ++coverage.white;
            } else {
                ++coverage.unmatched;
                // Set once and then left alone. With rows in the outer loop, the first hit is the
                // topmost pixel and, within that row, the leftmost.
                if (!coverage.firstUnmatched) coverage.firstUnmatched = UnmatchedPixel{x, y, c};
                colors.insert(c);
            }
        }
    }
    // A std::set iterates in ascending order without repeats, so the list is sorted by colour
    // value. Whole reports are compared with ==, which makes that order part of what the tests
    // demand.
    coverage.unmatchedColors.assign(colors.begin(), colors.end());
    return coverage;
}

TEST(PaletteCoverage, CountsEveryLevelAndTheFirstUnmatchedPixel) {
    // Two other colours; the first unmatched pixel is the topmost, then the leftmost.
    PictureSurface picture = drawPicture({"BBWLDWWW.W", "WW.LLDDBBW", "..........."});
    // This paints over the last W of row 0, right behind the dot at x 8, so the first unmatched
    // pixel is still the dot.
    picture.setPixel(9, 0, 0x00010203);
    picture.setPixel(5, 2, 0x00FFFFFE);
    const PaletteCoverage coverage = paletteCoverage(picture, PaletteSlots::defaults());
    EXPECT_EQ(coverage.black, 4);
    EXPECT_EQ(coverage.lightGray, 3);
    EXPECT_EQ(coverage.darkGray, 3);
    EXPECT_EQ(coverage.white, 7);  // 8 W letters less the one overwritten
    // Row 0 gives the dot at x 8 and the repainted x 9, row 1 gives the dot at x 2, and row 2 is
    // unmatched throughout, its repainted pixel included.
    EXPECT_EQ(coverage.unmatched, 2 + 1 + 10);
    ASSERT_TRUE(coverage.firstUnmatched.has_value());
    EXPECT_EQ(*coverage.firstUnmatched, (UnmatchedPixel{8, 0, test::kOther}));
    // Ascending by value and not in order of appearance: 0x00010203 comes first although the dot
    // at x 8 is met before it.
    EXPECT_EQ(coverage.unmatchedColors,
              (std::vector<ColorValue>{0x00010203, test::kOther, 0x00FFFFFE}));
    // 4 + 3 + 3 + 7 matched pixels and 13 unmatched ones make the whole 10 x 3 picture.
    EXPECT_EQ(coverage.pixels(), 30);
    EXPECT_EQ(coverage, naiveCoverage(picture, PaletteSlots::defaults()));
}

TEST(PaletteCoverage, APictureOfPaletteColorsOnlyHasNothingUnmatched) {
    // A width of 20 fills neither whole 8-pixel nor whole 16-pixel groups, so counted padding
    // would show up as a total other than 60.
    const PaletteCoverage coverage =
        paletteCoverage(test::filledPicture(20, 3, 'W'), PaletteSlots::defaults());
    EXPECT_EQ(coverage.white, 60);
    EXPECT_EQ(coverage.unmatched, 0);
    EXPECT_FALSE(coverage.firstUnmatched.has_value());
    EXPECT_TRUE(coverage.unmatchedColors.empty());
}

// Shared slots count once, for the slot tested first; a slot of -1 never counts the added
// columns, which are no pixels of the picture.
TEST(PaletteCoverage, SharedSlotsAndTheNoColorSlot) {
    const PictureSurface picture = drawPicture({"BLDW."});  // 5 wide: 3 or 11 added columns
    struct Case {
        const char* name;
        PaletteSlots slots;
        std::array<int, 5> counts;  // black, light, dark, white, unmatched
    };
    const PaletteSlots d = PaletteSlots::defaults();
    // The slots are given as White, Light Gray, Dark Gray, Black. In "black is light" the B pixel
    // counts as black, while the L pixel's own colour is in no slot any more and joins the dot,
    // hence 2 unmatched. In the last case the five real pixels match nothing; padding taken for -1
    // would add to a slot's count.
    const Case cases[] = {
        {"defaults", d, {1, 1, 1, 1, 1}},
        {"black is light", {d.white, d.black, d.darkGray, d.black}, {1, 0, 1, 1, 2}},
        {"dark is white", {d.darkGray, d.lightGray, d.darkGray, d.black}, {1, 1, 1, 0, 2}},
        {"light is -1", {d.white, kNoColor, d.darkGray, d.black}, {1, 0, 1, 1, 2}},
        {"every slot -1", {kNoColor, kNoColor, kNoColor, kNoColor}, {0, 0, 0, 0, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Genlib pads to 16 and the Graphlib kinds to 8, yet all three must report the same
        // counts.
        for (const SpriteKind kind :
             {SpriteKind::Genlib, SpriteKind::Graphlib, SpriteKind::GraphlibMasked}) {
            // The report is the one made while the sprite is built, not the one from a separate
            // paletteCoverage call.
            const PaletteCoverage coverage = buildSprite(kind, picture, c.slots).coverage;
            EXPECT_EQ((std::array<int, 5>{coverage.black, coverage.lightGray, coverage.darkGray,
                                          coverage.white, coverage.unmatched}),
                      c.counts);
            // Beyond the five counts, this also compares the first unmatched pixel and the list of
            // unmatched colours.
            EXPECT_EQ(coverage, naiveCoverage(picture, c.slots));
        }
    }
}

// Random pictures with several other colours, of every width: the report agrees with the
// pixel-by-pixel count, and the unmatched pixels are exactly the masked sprite's mask-0 pixels.
TEST(PaletteCoverage, AgreesWithThePixelsAndTheMask) {
    // The fixed seed repeats the same pictures from run to run, so a failing round can be
    // reproduced.
    std::mt19937 random(99);
    std::uniform_int_distribution<int> widthOf(1, kMaxPictureWidth);
    std::uniform_int_distribution<int> heightOf(1, 40);
    std::uniform_int_distribution<int> noise(0, 15);
    for (int round = 0; round < 30; ++round) {
        PictureSurface picture = test::randomPicture(random, widthOf(random), heightOf(random));
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                // About one pixel in 16 is repainted. The second draw adds 0 to 15 to the default
                // Dark Gray, so 0 still matches and the others are near misses.
                if (noise(random) == 0) picture.setPixel(x, y, 0x00808080 + noise(random));
            }
        }
        SCOPED_TRACE(testing::Message() << picture.width() << " x " << picture.height());
        const PaletteCoverage expected = naiveCoverage(picture, PaletteSlots::defaults());
        const Sprite masked =
            buildSprite(SpriteKind::GraphlibMasked, picture, PaletteSlots::defaults());
        EXPECT_EQ(masked.coverage, expected);
        EXPECT_EQ(paletteCoverage(picture, PaletteSlots::defaults()), expected);
        const std::size_t rowBytes = static_cast<std::size_t>(masked.geometry.groupsPerRow);
        int maskZeros = 0;
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                // The offset skips the 4-byte header and the light plane to reach the mask behind
                // it. For a 20 x 2 picture a row takes 3 bytes, so pixel (10, 1) is in byte 4 + 6
                // + 3 + 1 = 14.
                const std::uint8_t byte =
                    masked.bytes[4 + rowBytes * picture.height() + rowBytes * y +
                                 static_cast<std::size_t>(x / 8)];
                // The first pixel of a group is the top bit: x = 10 is the third pixel of its byte
                // and is shifted down by 5. The comparison adds 1 for a zero bit.
                maskZeros += (byte >> (7 - x % 8) & 1) == 0;
            }
        }
        // The loops stop at the picture's width, so the zero mask bits of the padding are not
        // counted.
        EXPECT_EQ(maskZeros, expected.unmatched);
    }
}

// The encoders hand the report to the host once the output is built, before it leaves.
TEST(PaletteCoverage, EncodersReportItToTheHost) {
    class Host : public test::RecordingHost {
    public:
        using RecordingHost::RecordingHost;
        void reportCoverage(const PaletteCoverage& coverage) override {
            // Goes into the same list as the base class's own entries, so its place among the
            // other calls can be checked.
            calls.push_back("reportCoverage");
            reported = coverage;
        }
        PaletteCoverage reported;
    };
    const PictureSurface picture = drawPicture({"BLDW..", "WWWWWW"});
    for (const OutputFormat format : {OutputFormat::Bin, OutputFormat::Asm, OutputFormat::C}) {
        // A new host for each format keeps the calls of one encoding apart from the next.
        Host host(picture);
        if (format == OutputFormat::Bin) {
            encodeBin(host, SpriteKind::Genlib, "out.bin");
        } else {
            encodeText(host, SpriteKind::Genlib, format, "s");
        }
        // Must stop the test here: with fewer than two calls, size() - 2 would wrap around and
        // index far outside the vector.
        ASSERT_GE(host.calls.size(), 2u);
        // Second to last, so exactly one recorded call follows the report.
        EXPECT_EQ(host.calls[host.calls.size() - 2], "reportCoverage");
        EXPECT_EQ(host.reported, naiveCoverage(picture, PaletteSlots::defaults()));
        // Only the two dots of row 0; the 10 columns that Genlib adds to each row must not appear.
        EXPECT_EQ(host.reported.unmatched, 2);
    }
}

}  // namespace
}  // namespace grivane
