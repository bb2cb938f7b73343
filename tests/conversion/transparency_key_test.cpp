// The transparency key on the three pictures that decide it: a ship on a magenta key, a sprite on
// alpha, and a four-grey sprite whose White is its border.
#include "conversion/transparency_key.h"

#include "conversion/nearest_match.h"
#include "conversion/sprite_layouts.h"
#include "support/letter_pictures.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace grivane {
namespace {

// Magenta reads the same with red and blue swapped, and it is none of the four greys, so an
// unkeyed ship shows five colours.
constexpr ColorValue kMagenta = colorFromRgb(255, 0, 255);
constexpr ColorValue kStray = colorFromRgb(0x12, 0x34, 0x56);  // the letter S
constexpr ColorValue kShownTransparent = 0x00FFC0C0;           // the picture box's ground, C0C0FF
// The letters W, L, D and B are expected to draw exactly these four colours, which is why most
// cases compare against this palette.
const PaletteSlots kGreys = PaletteSlots::defaults();

// A picture as a loader gives it: the colours as stored, their alpha, and as shown.
struct Picture {
    // The key is looked up in these colours, before any transparent pixel is replaced by the
    // ground.
    PictureSurface stored;
    // One value per pixel, row by row, so the pixel at x, y is at y * width + x.
    std::vector<std::uint8_t> alpha;
    PictureSurface shown;
};

// A picture in letters (see letter_pictures.h), as a loader gives it.
Picture draw(const std::vector<std::string>& rows) {
    // The first row sets the width: there must be at least one row, and no later row may be
    // shorter, since the loop indexes every row up to this width.
    const int width = static_cast<int>(rows.front().size());
    const int height = static_cast<int>(rows.size());
    // The alpha starts empty and grows by push_back, so the loops below must run y outside and x
    // inside to keep it in row order.
    Picture picture{PictureSurface(width, height), {}, PictureSurface(width, height)};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const test::LetterPixel pixel =
                test::letterPixel(rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)]);
            const ColorValue color = colorFromRgb(pixel.red, pixel.green, pixel.blue);
            picture.stored.setPixel(x, y, color);
            picture.alpha.push_back(static_cast<std::uint8_t>(pixel.alpha));
            // Only an alpha of exactly 0 shows as the ground; a partly transparent pixel would
            // keep its own colour here.
            picture.shown.setPixel(x, y, pixel.alpha == 0 ? kShownTransparent : color);
        }
    }
    return picture;
}

// Of the 50 pixels 32 are magenta and 18 are ship: 4 white, 4 light grey, 2 dark grey and 8 black.
// The counts below rest on these numbers.
Picture magentaShip() {
    return draw({"MMMMMMMMMM", "MMMWWWWMMM", "MMLLDDLLMM", "MBBBBBBBBM", "MMMMMMMMMM"});
}
Picture shipOnAlpha() {
    return draw({"..........", "...WWWW...", "..LLDDLL..", ".BBBBBBBB.", ".........."});
}
// The ship's ground is white here, so the picture has four colours in all and its border colour is
// a real slot.
Picture whiteBorderedGreys() {
    return draw({"WWWWWWWWWW", "WWWLLLLWWW", "WWDDDDDDWW", "WBBBBBBBBW", "WWWWWWWWWW"});
}

// One more colour, at 4,2, inside the sprite.
Picture withStray(Picture picture) {
    // In the ten-wide ships this pixel is dark grey and has a dark grey neighbour at 5,2, so the
    // stray adds a colour without removing one. Both surfaces change together, and the alpha stays
    // opaque.
    picture.stored.setPixel(4, 2, kStray);
    picture.shown.setPixel(4, 2, kStray);
    return picture;
}

struct DetectCase {
    std::string name;
    Picture picture;
    SpriteKind kind;
    bool nearest;
    // Without a value the loader's alpha is used as it is, and the detection is told that no key
    // was given.
    std::optional<ColorValue> key;
    KeyedAutodetect::Refusal refusal;
    std::optional<ColorValue> likely;  // named in the refusal
    // Without a value the detected palette is not compared.
    std::optional<PaletteSlots> palette;
};
// GoogleTest finds this by argument lookup and prints the case's name instead of the raw bytes of
// the struct.
void PrintTo(const DetectCase& c, std::ostream* out) { *out << c.name; }

class AutodetectKnowsTheKey : public ::testing::TestWithParam<DetectCase> {};

using Refusal = KeyedAutodetect::Refusal;
constexpr SpriteKind kMasked = SpriteKind::GraphlibMasked;
constexpr SpriteKind kPlain = SpriteKind::Graphlib;

TEST_P(AutodetectKnowsTheKey, NeverMakesTheKeyAnOpaqueSlot) {
    const DetectCase& c = GetParam();
    // The key is merged into the alpha first, so the detection sees keyed pixels and pixels of low
    // alpha the same way.
    const std::vector<std::uint8_t> alpha =
        c.key ? alphaWithKey(c.picture.stored, c.picture.alpha, *c.key) : c.picture.alpha;
    const KeyedAutodetect outcome = autodetectForKind(c.picture.shown, c.picture.stored, alpha,
                                                      c.kind, c.nearest, c.key.has_value());
    EXPECT_EQ(outcome.refusal, c.refusal);
    EXPECT_EQ(outcome.likelyKey, c.likely);
    if (c.palette) {
        EXPECT_EQ(outcome.detected.palette, *c.palette);
    }
    // Whatever the case, a masked sprite never gets its key, or a colour of low alpha, in a slot.
    if (c.kind == kMasked && outcome.refusal == Refusal::None) {
        // This also guards the cases without an expected palette, and kShownTransparent would turn
        // up here if transparent pixels were counted as colours.
        for (const ColorValue slot :
             {outcome.detected.palette.white, outcome.detected.palette.lightGray,
              outcome.detected.palette.darkGray, outcome.detected.palette.black}) {
            EXPECT_NE(slot, kMagenta);
            EXPECT_NE(slot, kShownTransparent);
        }
    }
}

// A masked ship on magenta has five colours, so without a key it is refused even with nearest, and
// the refusal names magenta; with the key exactly the four greys remain. A plain sprite has no
// such refusal with nearest: magenta takes a slot and one grey loses its own. The last case leaves
// three colours after the key, one too few.
INSTANTIATE_TEST_SUITE_P(
    Pictures, AutodetectKnowsTheKey,
    ::testing::Values(
        DetectCase{"MagentaShipMaskedRefusedNamingTheKey", magentaShip(), kMasked, false,
                   std::nullopt, Refusal::TooManyColors, kMagenta, std::nullopt},
        DetectCase{"MagentaShipMaskedNearestRefusedToo", magentaShip(), kMasked, true, std::nullopt,
                   Refusal::TooManyColors, kMagenta, std::nullopt},
        DetectCase{"MagentaShipMaskedWithKey", magentaShip(), kMasked, false, kMagenta,
                   Refusal::None, std::nullopt, kGreys},
        DetectCase{"MagentaShipMaskedNearestWithKey", magentaShip(), kMasked, true, kMagenta,
                   Refusal::None, std::nullopt, kGreys},
        DetectCase{"MagentaShipMaskedWithKeyAndStray", withStray(magentaShip()), kMasked, false,
                   kMagenta, Refusal::TooManyColors, std::nullopt, std::nullopt},
        DetectCase{"MagentaShipPlainRefusedAsEver", magentaShip(), kPlain, false, std::nullopt,
                   Refusal::TooManyColors, std::nullopt, std::nullopt},
        DetectCase{"MagentaShipPlainNearestAsEver", magentaShip(), kPlain, true, std::nullopt,
                   Refusal::None, std::nullopt,
                   PaletteSlots{0x00FFFFFF, kMagenta, 0x00C0C0C0, 0x00000000}},
        DetectCase{"AlphaShipMasked", shipOnAlpha(), kMasked, false, std::nullopt, Refusal::None,
                   std::nullopt, kGreys},
        DetectCase{"AlphaShipMaskedNearest", shipOnAlpha(), kMasked, true, std::nullopt,
                   Refusal::None, std::nullopt, kGreys},
        // Its border is transparent: no colour could be a key, so nearest folds the stray in.
        DetectCase{"AlphaShipMaskedNearestWithStray", withStray(shipOnAlpha()), kMasked, true,
                   std::nullopt, Refusal::None, std::nullopt, kGreys},
        DetectCase{"AlphaShipMaskedWithStrayRefusedWithoutAKeyToName", withStray(shipOnAlpha()),
                   kMasked, false, std::nullopt, Refusal::TooManyColors, std::nullopt,
                   std::nullopt},
        DetectCase{"AlphaShipPlainCountsTheGroundAsEver", shipOnAlpha(), kPlain, false,
                   std::nullopt, Refusal::TooManyColors, std::nullopt, std::nullopt},
        DetectCase{"WhiteBorderedMaskedIsFourSlots", whiteBorderedGreys(), kMasked, false,
                   std::nullopt, Refusal::None, std::nullopt, kGreys},
        DetectCase{"WhiteBorderedMaskedNearestIsFourSlots", whiteBorderedGreys(), kMasked, true,
                   std::nullopt, Refusal::None, std::nullopt, kGreys},
        DetectCase{"WhiteBorderedWithStrayMaskedNearestNamesWhite", withStray(whiteBorderedGreys()),
                   kMasked, true, std::nullopt, Refusal::TooManyColors, kGreys.white, std::nullopt},
        DetectCase{"WhiteBorderedWithStrayPlainNearestAsEver", withStray(whiteBorderedGreys()),
                   kPlain, true, std::nullopt, Refusal::None, std::nullopt, std::nullopt},
        DetectCase{"ThreeGreysAndKeyTooFew", draw({"MWM", "MLM", "MDM"}), kMasked, false, kMagenta,
                   Refusal::TooFewColors, std::nullopt, std::nullopt}));

TEST(LikelyKey, IsTheMostFrequentOpaqueColourOfTheBorder) {
    // All 26 border pixels are magenta.
    EXPECT_EQ(likelyKey(magentaShip().stored, magentaShip().alpha), kMagenta);
    EXPECT_EQ(likelyKey(whiteBorderedGreys().stored, whiteBorderedGreys().alpha), kGreys.white);
    // No border pixel is opaque, so there is no colour to name.
    EXPECT_EQ(likelyKey(shipOnAlpha().stored, shipOnAlpha().alpha), std::nullopt);
    // A ship that covers three corners and most of the border still names its ground.
    const Picture corners = draw({"BMMMMMMMMB", "MMMWWWWMMM", "BMMMMMMMMM"});
    // The border has 22 pixels, 19 magenta and 3 black, so the count decides and not the corners.
    EXPECT_EQ(likelyKey(corners.stored, corners.alpha), kMagenta);
    // A single pixel is its own border.
    const Picture one = draw({"D"});
    EXPECT_EQ(likelyKey(one.stored, one.alpha), kGreys.darkGray);
}

TEST(ApplyKey, KeyAndLowAlphaAreHolesAndOnlyStraysAreReported) {
    Picture picture = withStray(magentaShip());
    // A pixel of low alpha whose colour shows as a slot colour is transparent all the same.
    picture.alpha[static_cast<std::size_t>(2 * 10 + 5)] = 100;
    // This must follow the alpha change above, or the pixel at 5,2 would stay opaque.
    const std::vector<std::uint8_t> alpha = alphaWithKey(picture.stored, picture.alpha, kMagenta);
    const KeyedPicture keyed = applyKey(picture.shown, alpha, kGreys);
    // The 32 magenta pixels and the one at 5,2.
    EXPECT_EQ(keyed.transparentPixels, 32 + 1);
    EXPECT_EQ(keyed.coverage.unmatched, 1);
    EXPECT_EQ(keyed.coverage.firstUnmatched, (UnmatchedPixel{4, 2, kStray}));
    EXPECT_EQ(keyed.coverage.unmatchedColors, std::vector<ColorValue>{kStray});
    // The coverage counts the 17 opaque pixels, stray included, so with the 33 holes every pixel
    // is counted once.
    EXPECT_EQ(keyed.coverage.pixels() + keyed.transparentPixels, 50);
    EXPECT_EQ(keyed.picture.Point(0, 0), colorInNoSlot(kGreys));
    // This pixel still shows dark grey in the input, so the hole has to be painted over, not
    // copied.
    EXPECT_EQ(keyed.picture.Point(5, 2), colorInNoSlot(kGreys));
    EXPECT_EQ(keyed.picture.Point(3, 1), kGreys.white);

    // Without strays the key gives the very bytes the windows' rule gives.
    const Picture ship = magentaShip();
    const KeyedPicture clean =
        applyKey(ship.shown, alphaWithKey(ship.stored, ship.alpha, kMagenta), kGreys);
    EXPECT_EQ(clean.coverage.unmatched, 0);
    // The right side still holds magenta, which matches no slot, so both pictures must give the
    // same mask.
    EXPECT_EQ(spriteBytes(kMasked, clean.picture, kGreys),
              spriteBytes(kMasked, ship.shown, kGreys));
}

TEST(MostFrequentUnmatched, IsThePreviewsKey) {
    const Picture ship = withStray(magentaShip());
    // Magenta has 32 pixels against the stray's one; the whole picture is counted, not just its
    // border.
    EXPECT_EQ(mostFrequentUnmatched(ship.shown, kGreys), kMagenta);
    EXPECT_EQ(mostFrequentUnmatched(whiteBorderedGreys().shown, kGreys), std::nullopt);
    // Of equal counts, the larger value.
    const Picture tie = draw({"SMW"});
    // S and M have one pixel each and W matches a slot; magenta is the larger value of the two.
    EXPECT_EQ(mostFrequentUnmatched(tie.shown, kGreys), kMagenta);
}

}  // namespace
}  // namespace grivane
