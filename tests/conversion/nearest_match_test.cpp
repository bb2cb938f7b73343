// Nearest-colour matching: which slot a colour takes, alpha's threshold, and noisy pictures
// converting to the bytes of their clean originals; the changes picture built from its flags.
#include "conversion/nearest_match.h"

#include "conversion/changes_image.h"
#include "conversion/preview.h"
#include "conversion/sprite_layouts.h"
#include "conversion/test_pictures.h"

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace grivane {
namespace {

constexpr ColorValue W = 0x00FFFFFF;
constexpr ColorValue L = 0x00C0C0C0;
constexpr ColorValue D = 0x00808080;
constexpr ColorValue K = 0x00000000;

ColorValue grey(int level) { return colorFromRgb(level, level, level); }

TEST(NearestMatch, EachColorTakesTheNearestSlotAndTiesTheSlotTestedFirst) {
    const PaletteSlots defaults = PaletteSlots::defaults();
    // Slots that sit evenly apart, so that a colour halfway lies at the same distance from two.
    const PaletteSlots even{grey(0xF0), grey(0xB0), grey(0x70), grey(0x30)};
    const struct {
        const char* name;
        PaletteSlots palette;
        ColorValue color;
        ColorValue expected;
    } cases[] = {
        {"slot colours stay", defaults, L, L},
        {"white stays", defaults, W, W},
        {"a level off", defaults, grey(0xFE), W},
        {"two levels off dark grey", defaults, grey(0x82), D},
        {"one channel off", defaults, colorFromRgb(0xC0, 0xC3, 0xC0), L},
        // The distance is summed over the channels, not taken from the brightest one.
        {"summed over channels", defaults, colorFromRgb(0x60, 0x60, 0xFF), D},
        {"tie black and dark grey", even, grey(0x50), grey(0x30)},
        {"tie light grey and dark grey", even, grey(0x90), grey(0xB0)},
        {"tie light grey and white", even, grey(0xD0), grey(0xB0)},
        {"tie dark grey and white", PaletteSlots{grey(0xA0), grey(0xFF), grey(0x60), grey(0x00)},
         grey(0x80), grey(0x60)},
        {"tie black and white", PaletteSlots{grey(0xA0), grey(0xFF), grey(0xFE), grey(0x60)},
         grey(0x80), grey(0x60)},
        // Numerically pure blue lies far above C0C0C0; by distance it is nearest dark grey.
        {"pure blue", defaults, colorFromRgb(0, 0, 0xFF), D},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(nearestSlotColor(c.color, c.palette), c.expected) << c.name;
    }
}

TEST(NearestMatch, ColorInNoSlotAvoidsEverySlot) {
    EXPECT_EQ(colorInNoSlot(PaletteSlots::defaults()), kNoColor);
    const ColorValue free = colorInNoSlot(PaletteSlots{-1, -2, -3, -4});
    EXPECT_EQ(free, -5);
}

TEST(NearestMatch, AlphaBelow128IsNoSlotAndFrom128TheNearestColor) {
    // One row: black at alpha 127, black at 128, noise at 255, a slot colour at 200, noise at 0.
    PictureSurface stored(5, 1);
    const ColorValue colors[] = {K, K, grey(0x7E), L, grey(0x03)};
    for (int x = 0; x < 5; ++x) stored.setPixel(x, 0, colors[x]);
    const std::vector<std::uint8_t> alpha = {127, 128, 255, 200, 0};
    const NearestMatch match = matchNearest(stored, alpha, PaletteSlots::defaults());
    EXPECT_EQ(match.picture.Point(0, 0), kNoColor);
    EXPECT_EQ(match.picture.Point(1, 0), K);
    EXPECT_EQ(match.picture.Point(2, 0), D);
    EXPECT_EQ(match.picture.Point(3, 0), L);
    EXPECT_EQ(match.picture.Point(4, 0), kNoColor);
    EXPECT_EQ(match.movedPixels, 1);
    EXPECT_EQ(movedPixelMap(stored, alpha, match.picture),
              (std::vector<bool>{false, false, true, false, false}));

    // Below 128 is White in the plain kinds and transparent in the masked kind; 128 is black.
    const std::vector<std::uint8_t> plain =
        spriteBytes(SpriteKind::Graphlib, match.picture, PaletteSlots::defaults());
    EXPECT_EQ(plain, test::bytesOf({0, 1, 0, 1, 0x50, 0, 1, 0, 1, 0x60}));
    const std::vector<std::uint8_t> masked =
        spriteBytes(SpriteKind::GraphlibMasked, match.picture, PaletteSlots::defaults());
    EXPECT_EQ(masked, test::bytesOf({0, 1, 0, 1, 0x50, 0x70, 0, 1, 0, 1, 0x60, 0x70}));
}

TEST(NearestMatch, NoAlphaMeansOpaque) {
    const PictureSurface stored(3, 2, grey(0xC2));
    const NearestMatch match = matchNearest(stored, {}, PaletteSlots::defaults());
    EXPECT_EQ(match.picture, PictureSurface(3, 2, L));
    EXPECT_EQ(match.movedPixels, 6);
}

// A picture of the four greys with noise of up to three levels in any channel on about one pixel
// in six, as a JPEG leaves it; the last column of the masked case is transparent by alpha.
struct NoisyPicture {
    PictureSurface clean;
    PictureSurface noisy;
    std::vector<std::uint8_t> alpha;
    int noisyPixels = 0;
};

NoisyPicture noisyGreys(int width, int height, bool transparentColumn) {
    std::mt19937 random(1414);
    std::uniform_int_distribution<int> level(0, 3);
    std::uniform_int_distribution<int> noise(-3, 3);
    std::uniform_int_distribution<int> sixth(0, 5);
    const ColorValue greys[] = {W, L, D, K};
    NoisyPicture picture{PictureSurface(width, height), PictureSurface(width, height), {}, 0};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool transparent = transparentColumn && x == width - 1;
            const ColorValue clean = greys[level(random)];
            ColorValue noisy = clean;
            if (sixth(random) == 0) {
                const auto channel = [&](int value) {
                    return std::clamp(value + noise(random), 0, 255);
                };
                noisy = colorFromRgb(channel(redOf(clean)), channel(greenOf(clean)),
                                     channel(blueOf(clean)));
            }
            picture.noisyPixels += noisy != clean && !transparent;
            picture.clean.setPixel(x, y, transparent ? test::kOther : clean);
            picture.noisy.setPixel(x, y, noisy);
            picture.alpha.push_back(transparent ? 0 : 255);
        }
    }
    return picture;
}

TEST(NearestMatch, ANoisyPictureGivesTheBytesOfItsCleanOriginal) {
    for (const SpriteKind kind :
         {SpriteKind::Genlib, SpriteKind::Graphlib, SpriteKind::GraphlibMasked}) {
        SCOPED_TRACE(static_cast<int>(kind));
        const NoisyPicture picture =
            noisyGreys(kMaxPictureWidth - 3, kMaxPictureHeight, kind == SpriteKind::GraphlibMasked);
        ASSERT_GT(picture.noisyPixels, 1000);
        const NearestMatch match =
            matchNearest(picture.noisy, picture.alpha, PaletteSlots::defaults());
        EXPECT_EQ(match.movedPixels, picture.noisyPixels);
        EXPECT_EQ(spriteBytes(kind, match.picture, PaletteSlots::defaults()),
                  spriteBytes(kind, picture.clean, PaletteSlots::defaults()));
        // The exact matching of the same noisy picture is not the clean sprite.
        EXPECT_NE(spriteBytes(kind, picture.noisy, PaletteSlots::defaults()),
                  spriteBytes(kind, picture.clean, PaletteSlots::defaults()));
    }
}

TEST(NearestMatch, UnmatchedPixelsAreTheOnesInNoSlot) {
    const PictureSurface picture = test::drawPicture({"WL.", "DB."});
    EXPECT_EQ(unmatchedPixelMap(picture, PaletteSlots::defaults()),
              (std::vector<bool>{false, false, true, false, false, true}));
}

TEST(ChangesImage, FlaggedPixelsRedTheOthersAsThePreviewCroppedToThePicture) {
    // A masked 3 x 2 picture: its preview is 8 pixels wide, its third column transparent.
    const PictureSurface picture = test::drawPicture({"WL.", "DB."});
    const auto preview =
        decodeSprite(SpriteKind::GraphlibMasked,
                     spriteBytes(SpriteKind::GraphlibMasked, picture, PaletteSlots::defaults()));
    ASSERT_TRUE(preview.has_value());
    const std::vector<bool> flags = {false, true, true, false, false, false};
    const PreviewImage image = changesImage(*preview, 3, 2, flags);
    EXPECT_EQ(image.width, 3);
    EXPECT_EQ(image.height, 2);
    EXPECT_EQ(image.pixels, (std::vector<std::uint32_t>{0xFFFFFFFF, kChangedPixel, kChangedPixel,
                                                        0xFF555555, 0xFF000000, 0x00000000}));
}

}  // namespace
}  // namespace grivane
