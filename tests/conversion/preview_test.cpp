// The preview decoder: random pictures survive the trip through BIN, and non-sprites are refused.
#include "conversion/preview.h"

#include "conversion/plane_set.h"
#include "conversion/sprite_layouts.h"
#include "conversion/test_pictures.h"

#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace grivane {
namespace {

// What a pixel should look like in the preview, from its classification.
std::uint32_t expectedPixel(ColorValue color, SpriteKind kind) {
    // The expectation comes from classify, run on the original colour, so the test compares the
    // decoder with the classification and not with a second copy of the colour rules.
    const PlaneBits bits = classify(color, PaletteSlots::defaults(), planeSetFor(kind));
    // This check has to come before the grey lookup: a masked pixel with a clear mask bit is
    // transparent whatever its other two bits say. The plain kinds skip it and give an opaque grey
    // for every pixel.
    if (kind == SpriteKind::GraphlibMasked && !bits.mask) return 0x00000000;
    // Opaque ARGB values ordered so that the dark bit counts two and the light bit one. Light
    // alone gives index 1, 0xFFAAAAAA; dark alone gives index 2, 0xFF555555; both give index 3,
    // black.
    const std::uint32_t greys[] = {0xFFFFFFFF, 0xFFAAAAAA, 0xFF555555, 0xFF000000};
    return greys[(bits.dark ? 2 : 0) + (bits.light ? 1 : 0)];
}

TEST(Preview, RandomPicturesRoundTrip) {
    // The fixed seed makes a failing round repeatable, with the same sizes and pixels on the next
    // run.
    std::mt19937 random(4242);
    std::uniform_int_distribution<int> widthOf(1, kMaxPictureWidth);
    std::uniform_int_distribution<int> heightOf(1, kMaxPictureHeight);
    for (int round = 0; round < 30; ++round) {
        // Round 0 pins the largest picture, which random sizes would seldom hit; the other 29
        // rounds draw both sides from 1 up to the limit.
        const int width = round == 0 ? kMaxPictureWidth : widthOf(random);
        const int height = round == 0 ? kMaxPictureHeight : heightOf(random);
        const PictureSurface picture = test::randomPicture(random, width, height);
        for (const SpriteKind kind :
             {SpriteKind::Genlib, SpriteKind::Graphlib, SpriteKind::GraphlibMasked}) {
            SCOPED_TRACE(testing::Message()
                         << width << " x " << height << " kind " << static_cast<int>(kind));
            const auto image =
                decodeSprite(kind, spriteBytes(kind, picture, PaletteSlots::defaults()));
            ASSERT_TRUE(image.has_value());
            // The decoded width is the padded one, a multiple of the kind's group size. This and
            // the two checks after it are fatal because the pixel loop below indexes the decoded
            // image by its width and the picture's height.
            ASSERT_EQ(image->width, paddedWidth(width, groupSize(kind)));
            ASSERT_EQ(image->height, height);
            ASSERT_EQ(image->pixels.size(), static_cast<std::size_t>(image->width * height));
            // Mismatches are counted and checked once, so a wrong picture gives one failure per
            // kind and not one per pixel.
            int wrong = 0;
            for (int y = 0; y < height; ++y) {
                // x runs to the padded width, so the last columns may lie beyond the picture.
                // There Point gives the colour outside a picture, and the padding is checked
                // against the classification of that colour.
                for (int x = 0; x < image->width; ++x) {
                    wrong += image->pixels[static_cast<std::size_t>(y * image->width + x)] !=
                             expectedPixel(picture.Point(x, y), kind);
                }
            }
            EXPECT_EQ(wrong, 0);
        }
    }
}

TEST(Preview, TheFourGreysAndTransparency) {
    // One row of 8 pixels in two parts, light plane first, then dark, each followed by the same
    // mask; the highest bit is the leftmost pixel. Mask 0x3E is 00111110, so pixels 2 to 6 are
    // opaque. Light 0x16 is 00010110 (pixels 3, 5, 6) and dark 0x0E is 00001110 (pixels 4, 5, 6),
    // which gives white, light, dark, black, black.
    const auto image =
        decodeSprite(SpriteKind::GraphlibMasked,
                     test::bytesOf({0, 1, 0, 1, 0x16, 0x3E, 0, 1, 0, 1, 0x0E, 0x3E}));
    ASSERT_TRUE(image.has_value());
    const std::vector<std::uint32_t> expected = {0,          0,          0xFFFFFFFF, 0xFFAAAAAA,
                                                 0xFF555555, 0xFF000000, 0xFF000000, 0};
    EXPECT_EQ(image->pixels, expected);
}

TEST(Preview, BytesThatAreNoSuchSpriteAreRefused) {
    using test::bytesOf;
    struct Case {
        const char* name;
        SpriteKind kind;
        std::vector<std::uint8_t> bytes;
    };
    // Smallest valid samples, from which most cases below are made. Genlib: one row, one 16-pixel
    // word, then two bytes for each of two planes, 6 bytes in all.
    const std::vector<std::uint8_t> genlib = bytesOf({1, 1, 0xFF, 0xFF, 0xFF, 0xFF});
    // The graphlib sample has two parts of 5 bytes, a 4-byte header and one plane byte; the masked
    // one adds a mask byte to each part, 12 bytes in all.
    const std::vector<std::uint8_t> graphlib = bytesOf({0, 1, 0, 1, 0xFF, 0, 1, 0, 1, 0xFF});
    const std::vector<std::uint8_t> masked =
        bytesOf({0, 1, 0, 1, 0x16, 0x3E, 0, 1, 0, 1, 0x0E, 0x3E});
    // Takes its vector by value, as shorter does, so the shared samples stay intact for the later
    // cases and the final checks.
    auto longer = [](std::vector<std::uint8_t> bytes) {
        bytes.push_back(0);
        return bytes;
    };
    auto shorter = [](std::vector<std::uint8_t> bytes) {
        bytes.pop_back();
        return bytes;
    };
    // Each case breaks one rule where it can. In the high-byte case both headers agree, so
    // differing headers cannot be the reason for the refusal; in the case of differing headers
    // only the last header byte changes.
    const Case cases[] = {
        {"empty genlib", SpriteKind::Genlib, {}},
        {"empty graphlib", SpriteKind::Graphlib, {}},
        {"header only", SpriteKind::Genlib, bytesOf({1})},
        {"genlib one byte short", SpriteKind::Genlib, shorter(genlib)},
        {"genlib one byte long", SpriteKind::Genlib, longer(genlib)},
        {"genlib no rows", SpriteKind::Genlib, bytesOf({0, 1})},
        {"genlib no words", SpriteKind::Genlib, bytesOf({1, 0})},
        {"graphlib one byte long", SpriteKind::Graphlib, longer(graphlib)},
        {"graphlib high byte set", SpriteKind::Graphlib,
         bytesOf({1, 1, 0, 1, 0xFF, 1, 1, 0, 1, 0xFF})},
        {"graphlib headers differ", SpriteKind::Graphlib,
         bytesOf({0, 1, 0, 1, 0xFF, 0, 1, 0, 2, 0xFF})},
        {"masked file read as plain", SpriteKind::Graphlib, masked},
        {"plain file read as masked", SpriteKind::GraphlibMasked, graphlib},
        {"masked one byte short", SpriteKind::GraphlibMasked, shorter(masked)},
        {"genlib file read as graphlib", SpriteKind::Graphlib, genlib},
    };
    for (const Case& c : cases) EXPECT_FALSE(decodeSprite(c.kind, c.bytes).has_value()) << c.name;

    // The length fits the header exactly, 2 bytes plus 4 for each of the 16 words, 66 in all, so
    // only the width is left as a reason to refuse it.
    std::vector<std::uint8_t> tooWide(2 + 4 * 16, 0);
    tooWide[0] = 1, tooWide[1] = 16;  // 256 pixels: more than any picture
    EXPECT_FALSE(decodeSprite(SpriteKind::Genlib, tooWide).has_value());
    // The unaltered samples must decode, or the refusals above would prove nothing about the bytes
    // that were changed.
    EXPECT_TRUE(decodeSprite(SpriteKind::Genlib, genlib).has_value());
    EXPECT_TRUE(decodeSprite(SpriteKind::Graphlib, graphlib).has_value());
}

}  // namespace
}  // namespace grivane
