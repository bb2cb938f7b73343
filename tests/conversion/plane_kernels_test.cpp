// The vector plane paths against the scalar reference: the same bytes and the same coverage.
#include "conversion/plane_kernels.h"

#include "conversion/palette_coverage.h"
#include "conversion/print_coverage.h"
#include "conversion/sprite_layouts.h"
#include "conversion/sprite_text.h"
#include "conversion/test_pictures.h"

#include <random>
#include <set>
#include <vector>

#include <gtest/gtest.h>

namespace grivane {
namespace {

constexpr SpriteKind kKinds[] = {SpriteKind::Genlib, SpriteKind::Graphlib,
                                 SpriteKind::GraphlibMasked};

void expectSamePaths(const PictureSurface& picture, const PaletteSlots& slots) {
    for (const SpriteKind kind : kKinds) {
        const Sprite reference = buildSprite(kind, picture, slots, PlanePath::Scalar);
        for (const PlanePath path : supportedPlanePaths()) {
            SCOPED_TRACE(testing::Message()
                         << planePathName(path) << " kind " << static_cast<int>(kind) << " "
                         << picture.width() << " x " << picture.height());
            const Sprite sprite = buildSprite(kind, picture, slots, path);
            EXPECT_EQ(sprite.bytes, reference.bytes);
            EXPECT_EQ(sprite.coverage, reference.coverage);
        }
    }
}

TEST(PlanePaths, TheScalarReferenceIsAlwaysThereAndTheFastestIsChosen) {
    const auto paths = supportedPlanePaths();
    ASSERT_FALSE(paths.empty());
    EXPECT_EQ(paths.front(), PlanePath::Scalar);
    EXPECT_EQ(fastestPlanePath(), paths.back());
    for (const PlanePath path : paths) std::cout << "plane path " << planePathName(path) << "\n";
}

// Every width from 1 to 240 (full groups, partial groups and the padding of both group sizes),
// pictures with other colours in runs and alone, and pixels of -1 inside the picture.
TEST(PlanePaths, RandomPicturesOfEveryWidth) {
    std::mt19937 random(4711);
    std::uniform_int_distribution<int> heightOf(1, 6);
    std::uniform_int_distribution<int> pick(0, 11);
    const PaletteSlots slots = PaletteSlots::defaults();
    const ColorValue colors[] = {slots.white,  slots.lightGray, slots.darkGray, slots.black,
                                 slots.white,  slots.lightGray, slots.darkGray, slots.black,
                                 test::kOther, 0x00010101,      kNoColor,       0x00C0C0C1};
    for (int width = 1; width <= kMaxPictureWidth; ++width) {
        PictureSurface picture(width, heightOf(random));
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < width; ++x) picture.setPixel(x, y, colors[pick(random)]);
        }
        expectSamePaths(picture, slots);
    }
}

// The largest picture under palettes that share slots or hold -1, which the padding matches.
TEST(PlanePaths, SharedSlotsAndTheNoColorSlot) {
    std::mt19937 random(17);
    const PictureSurface wide = test::randomPicture(random, 237, kMaxPictureHeight);
    const PictureSurface narrow = test::randomPicture(random, 13, 5);
    const PaletteSlots d = PaletteSlots::defaults();
    const PaletteSlots palettes[] = {
        d,
        {d.white, d.black, d.darkGray, d.black},
        {d.darkGray, d.lightGray, d.darkGray, d.black},
        {d.white, d.lightGray, d.lightGray, d.black},
        {kNoColor, d.lightGray, d.darkGray, d.black},
        {d.white, kNoColor, d.darkGray, d.black},
        {kNoColor, kNoColor, kNoColor, kNoColor},
        {test::kOther, test::kOther, test::kOther, test::kOther},
    };
    for (const PaletteSlots& slots : palettes) {
        expectSamePaths(wide, slots);
        expectSamePaths(narrow, slots);
    }
}

// Many distinct unmatched colours, and two alternating ones, in every path.
TEST(PlanePaths, ManyUnmatchedColors) {
    PictureSurface noisy(240, 20);
    PictureSurface alternating(99, 3);
    for (int y = 0; y < noisy.height(); ++y) {
        for (int x = 0; x < noisy.width(); ++x) noisy.setPixel(x, y, 0x00400000 + x * 131 + y);
    }
    for (int y = 0; y < alternating.height(); ++y) {
        for (int x = 0; x < alternating.width(); ++x)
            alternating.setPixel(x, y, x % 2 ? test::kOther : 0x00010203);
    }
    expectSamePaths(noisy, PaletteSlots::defaults());
    expectSamePaths(alternating, PaletteSlots::defaults());
    EXPECT_EQ(paletteCoverage(noisy, PaletteSlots::defaults()).unmatchedColors.size(), 4800u);
    EXPECT_EQ(paletteCoverage(alternating, PaletteSlots::defaults()).unmatchedColors,
              (std::vector<ColorValue>{0x00010203, test::kOther}));
}

// The unmatched colours listed once each, ascending as signed values, checked against a set of
// the picture's own colours: pools of every size the list meets on its way (a few, past each
// growth of its table, past the table's bound, where every colour is listed), drawn from all 2^32
// values with repeats, in every path.
TEST(PlanePaths, UnmatchedColorsListedOnceInOrder) {
    const PaletteSlots slots = PaletteSlots::defaults();
    const struct {
        int width, height;
        std::size_t pool;
    } cases[] = {{7, 3, 1},       {64, 4, 2},        {100, 10, 33},
                 {240, 128, 600}, {240, 128, 20000}, {512, 512, 200000}};
    std::mt19937 random(31);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.pool << " colours in " << c.width << " x " << c.height);
        std::vector<ColorValue> pool;
        std::uniform_int_distribution<std::uint32_t> anyValue;
        while (pool.size() < c.pool) {
            const auto color = static_cast<ColorValue>(anyValue(random));
            if (color != slots.white && color != slots.lightGray && color != slots.darkGray &&
                color != slots.black)
                pool.push_back(color);
        }
        std::uniform_int_distribution<std::size_t> pick(0, pool.size() - 1);
        PictureSurface picture(c.width, c.height);
        std::set<ColorValue> expected;
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                const ColorValue color = pool[pick(random)];
                picture.setPixel(x, y, color);
                expected.insert(color);
            }
        }
        for (const PlanePath path : supportedPlanePaths()) {
            SCOPED_TRACE(planePathName(path));
            const PaletteCoverage coverage =
                buildSprite(SpriteKind::GraphlibMasked, picture, slots, path).coverage;
            EXPECT_EQ(coverage.unmatched, c.width * c.height);
            EXPECT_EQ(coverage.firstUnmatched, (UnmatchedPixel{0, 0, picture.Point(0, 0)}));
            EXPECT_EQ(coverage.unmatchedColors,
                      std::vector<ColorValue>(expected.begin(), expected.end()));
        }
    }
}

// An unmatched colour other than the one before it, at every place of a step and of a row,
// among pixels of that colour before it, which the steps take as already reported.
TEST(PlanePaths, AnotherUnmatchedColorWithinAStep) {
    for (const int width : {32, 40}) {
        for (int x = 0; x < width; ++x) {
            PictureSurface picture(width, 3, test::kOther);
            picture.setPixel(x, 1, 0x00010203);
            picture.setPixel(width - 1 - x, 2, PaletteSlots::defaults().white);
            expectSamePaths(picture, PaletteSlots::defaults());
        }
    }
}

// Parts of a larger picture read in place: the rows of a view are not one run, and its steps
// start where the part does (on or off a 16-byte boundary); every path gives the sprite of the
// part copied out, with the unmatched pixels placed within the part.
TEST(PlanePaths, PartsOfALargerPictureReadInPlace) {
    std::mt19937 random(29);
    const PictureSurface sheet = test::randomPicture(random, 300, 140);
    struct Part {
        int left, top, width, height;
    };
    const Part parts[] = {{0, 0, 16, 16},   {16, 8, 16, 16},  {1, 3, 17, 5},   {4, 2, 32, 8},
                          {3, 1, 240, 128}, {299, 139, 1, 1}, {60, 12, 200, 7}};
    for (const Part& part : parts) {
        const PictureView view =
            PictureView(sheet).part(part.left, part.top, part.width, part.height);
        const PictureSurface copy(view);
        for (const SpriteKind kind : kKinds) {
            const Sprite reference =
                buildSprite(kind, copy, PaletteSlots::defaults(), PlanePath::Scalar);
            for (const PlanePath path : supportedPlanePaths()) {
                SCOPED_TRACE(testing::Message()
                             << planePathName(path) << " kind " << static_cast<int>(kind) << " at "
                             << part.left << "," << part.top << " " << part.width << " x "
                             << part.height);
                const Sprite sprite = buildSprite(kind, view, PaletteSlots::defaults(), path);
                EXPECT_EQ(sprite.bytes, reference.bytes);
                EXPECT_EQ(sprite.coverage, reference.coverage);
            }
        }
    }
}

// Pictures far beyond the sprite limit, as a caller of the report alone may pass: the counts
// held in the kernels' lanes are summed before they could overflow, also where every pixel adds
// to every count (Black) in every step, in rows of more than 255 steps and in rows walked as one.
TEST(PlanePaths, CountsOfAVeryLargePicture) {
    std::mt19937 random(3);
    const PictureSurface pictures[] = {test::randomPicture(random, 4000, 200),
                                       test::filledPicture(4000, 200, 'B'),
                                       test::filledPicture(4100, 200, 'B')};
    for (const PictureSurface& picture : pictures) {
        const int groups = (picture.width() + 7) / 8;
        std::vector<std::uint8_t> planes(3 * static_cast<std::size_t>(groups) * 200);
        PlaneTarget target;
        target.dark = planes.data();
        target.light = planes.data() + planes.size() / 3;
        target.mask = planes.data() + 2 * planes.size() / 3;
        target.rowStride = static_cast<std::size_t>(groups);
        target.groupsPerRow = groups;
        const PaletteCoverage reference =
            buildPlanes(picture, PaletteSlots::defaults(), target, PlanePath::Scalar);
        EXPECT_EQ(reference.pixels(), picture.width() * 200);
        for (const PlanePath path : supportedPlanePaths()) {
            EXPECT_EQ(buildPlanes(picture, PaletteSlots::defaults(), target, path), reference)
                << planePathName(path) << " " << picture.width();
        }
    }
}

}  // namespace
}  // namespace grivane
