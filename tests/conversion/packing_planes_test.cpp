// The packing functions and bit groups as the layouts pack and print them, classification,
// padded widths and the order of the plane walk.
#include "conversion/packing.h"
#include "conversion/plane_kernels.h"
#include "conversion/plane_set.h"
#include "conversion/sprite_layouts.h"
#include "conversion/sprite_reader.h"
#include "conversion/sprite_text.h"
#include "conversion/test_pictures.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

namespace grivane {
namespace {

// One row of pixels from a group's bits: Black for "1", White for "0", so that both planes of a
// two-plane sprite carry exactly these bits.
PictureSurface rowOf(std::string_view bits) {
    std::string letters;
    for (const char bit : bits) letters += bit == '1' ? 'B' : 'W';
    return test::drawPicture({letters});
}

// The first row of the first sprite read back from its text, "1" where it is Black.
std::string bitsReadBack(SpriteKind kind, const std::string& text) {
    const auto sprites = readSprites(
        kind, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    if (!std::holds_alternative<std::vector<SpriteImage>>(sprites)) return "unreadable";
    const SpriteImage& sprite = std::get<std::vector<SpriteImage>>(sprites).front();
    std::string bits;
    for (int x = 0; x < sprite.width; ++x) bits += sprite.levelAt(x, 0) == 3 ? '1' : '0';
    return bits;
}

// An 8-pixel group is one byte, the first pixel in the most significant bit, printed as two
// upper-case digits with the leading zero kept: by bin2str8 and bin2hex8, and in both Graphlib
// planes and their text.
TEST(Packing, EightPixelGroups) {
    struct Case {
        const char* bits;
        int byte;
        const char* hex;
    };
    const Case cases[] = {
        {"10100101", 165, "A5"}, {"10000000", 128, "80"}, {"00000001", 1, "01"},
        {"00000000", 0, "00"},   {"11111111", 255, "FF"}, {"00001110", 14, "0E"},
    };
    for (const Case& c : cases) {
        const BitGroup group(c.bits);
        EXPECT_EQ(bin2str8(group), c.byte) << c.bits;
        EXPECT_EQ(bin2hex8(group), c.hex) << c.bits;
        EXPECT_EQ(group.text(), c.bits);
        const Sprite sprite =
            buildSprite(SpriteKind::Graphlib, rowOf(c.bits), PaletteSlots::defaults());
        ASSERT_EQ(sprite.bytes.size(), 10u) << c.bits;
        EXPECT_EQ(sprite.bytes[4], c.byte) << c.bits;  // light, behind its 4-byte header
        EXPECT_EQ(sprite.bytes[9], c.byte) << c.bits;  // dark
        const std::string hex = c.hex;
        const std::string text = printSpriteText(sprite, kAsmDialect, "s");
        EXPECT_EQ(text, "s_light:\r\n dc.w\t1,1\r\n dc.b\t$" + hex +
                            "\r\n\r\ns_dark:\r\n dc.w\t1,1\r\n dc.b\t$" + hex + "\r\n");
        EXPECT_EQ(bitsReadBack(SpriteKind::Graphlib, text), c.bits);
    }
}

// A 16-pixel group is a big-endian word, pixels 1 to 8 in the first byte, printed as four
// upper-case digits: by bin2str and bin2hex, and in Genlib's dark and light words and their
// text.
TEST(Packing, SixteenPixelGroupsAreBigEndian) {
    struct Case {
        const char* bits;
        std::array<std::uint8_t, 2> bytes;
        const char* hex;
    };
    const Case cases[] = {
        {"0000000000000000", {0, 0}, "0000"},   {"1111111111111111", {255, 255}, "FFFF"},
        {"1100000000000001", {192, 1}, "C001"}, {"0000111100001010", {15, 10}, "0F0A"},
        {"1000000000000000", {128, 0}, "8000"},
    };
    for (const Case& c : cases) {
        const BitGroup group(c.bits);
        EXPECT_EQ(bin2str(group), c.bytes) << c.bits;
        EXPECT_EQ(bin2hex(group), c.hex) << c.bits;
        EXPECT_EQ(group.text(), c.bits);
        const Sprite sprite =
            buildSprite(SpriteKind::Genlib, rowOf(c.bits), PaletteSlots::defaults());
        ASSERT_EQ(sprite.bytes.size(), 6u) << c.bits;
        EXPECT_EQ((std::array{sprite.bytes[2], sprite.bytes[3]}), c.bytes) << c.bits;  // dark
        EXPECT_EQ((std::array{sprite.bytes[4], sprite.bytes[5]}), c.bytes) << c.bits;  // light
        const std::string hex = c.hex;
        const std::string text = printSpriteText(sprite, kAsmDialect, "s");
        EXPECT_EQ(text, "s:\r\n dc.b\t1,1\r\n dc.w\t$" + hex + ",$" + hex + "\r\n");
        EXPECT_EQ(bitsReadBack(SpriteKind::Genlib, text), c.bits);
    }
}

TEST(PaddedWidth, RoundsUpToWholeGroups) {
    const std::pair<int, int> genlib[] = {{1, 16},  {8, 16},  {15, 16},  {16, 16},
                                          {17, 32}, {20, 32}, {240, 240}};
    const std::pair<int, int> graphlib[] = {{1, 8},   {8, 8},   {15, 16},  {16, 16},
                                            {17, 24}, {20, 24}, {240, 240}};
    for (const auto& [width, padded] : genlib) EXPECT_EQ(paddedWidth(width, 16), padded) << width;
    for (const auto& [width, padded] : graphlib) EXPECT_EQ(paddedWidth(width, 8), padded) << width;
    EXPECT_EQ(groupSize(SpriteKind::Genlib), 16);
    EXPECT_EQ(groupSize(SpriteKind::Graphlib), 8);
    EXPECT_EQ(groupSize(SpriteKind::GraphlibMasked), 8);
}

TEST(Classify, DefaultSlotsAndOtherColors) {
    const PaletteSlots slots = PaletteSlots::defaults();
    struct Case {
        ColorValue color;
        PlaneBits twoPlane;
        PlaneBits masked;
    };
    const Case cases[] = {
        {slots.black, {true, true, false}, {true, true, true}},
        {slots.lightGray, {false, true, false}, {false, true, true}},
        {slots.darkGray, {true, false, false}, {true, false, true}},
        {slots.white, {false, false, false}, {false, false, true}},
        {test::kOther, {false, false, false}, {false, false, false}},
        {kNoColor, {false, false, false}, {false, false, false}},
        // Exact integer equality: a colour one step off a slot is no match.
        {slots.lightGray + 1, {false, false, false}, {false, false, false}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(classify(c.color, slots, PlaneSet::TwoPlane), c.twoPlane) << std::hex << c.color;
        EXPECT_EQ(classify(c.color, slots, PlaneSet::Masked), c.masked) << std::hex << c.color;
    }
}

constexpr ColorValue kShared = 0x00445566;

// When slots share a colour the earlier test wins: Black, Light Gray, Dark Gray, then White.
TEST(Classify, SharedSlotsFollowTheTestOrder) {
    constexpr ColorValue shared = kShared;
    struct Case {
        const char* name;
        PaletteSlots slots;
        PlaneSet set;
        PlaneBits expected;
        ColorValue color = kShared;
    };
    const Case cases[] = {
        {"black and light",
         {0xFFFFFF, shared, 0x808080, shared},
         PlaneSet::TwoPlane,
         {true, true, false}},
        {"black and dark",
         {0xFFFFFF, 0xC0C0C0, shared, shared},
         PlaneSet::TwoPlane,
         {true, true, false}},
        {"light and dark", {0xFFFFFF, shared, shared, 0}, PlaneSet::TwoPlane, {false, true, false}},
        {"white and light, white unused",
         {shared, shared, 0x808080, 0},
         PlaneSet::TwoPlane,
         {false, true, false}},
        {"white only, two planes",
         {shared, 0xC0C0C0, 0x808080, 0},
         PlaneSet::TwoPlane,
         {false, false, false}},
        {"white and dark, masked",
         {shared, 0xC0C0C0, shared, 0},
         PlaneSet::Masked,
         {true, false, true}},
        {"white and black, masked",
         {shared, 0xC0C0C0, 0x808080, shared},
         PlaneSet::Masked,
         {true, true, true}},
        {"a slot of -1 matches outside",
         {0xFFFFFF, kNoColor, 0x808080, 0},
         PlaneSet::Masked,
         {false, true, true},
         kNoColor},
    };
    for (const Case& c : cases) {
        const ColorValue color = c.name[0] == 'a' ? kNoColor : shared;
        EXPECT_EQ(classify(color, c.slots, c.set), c.expected) << c.name;
    }
}

// A plane's bytes as '0' and '1' characters, the first pixel first.
std::string bitsOf(const std::uint8_t* bytes, std::size_t count) {
    std::string bits;
    for (std::size_t i = 0; i < count; ++i) {
        for (int bit = 7; bit >= 0; --bit) bits += (bytes[i] >> bit & 1) != 0 ? '1' : '0';
    }
    return bits;
}

// The row Black, Dark Gray, Light Gray, White and four other colours, in both plane sets, as
// the layouts store it: Genlib's dark and light word, each Graphlib sprite's plane, the masked
// kind's mask after each plane.
TEST(PlaneWalk, OneRowOfEveryLevel) {
    const PictureSurface picture = test::drawPicture({"BDLW...."});
    const Sprite genlib = buildSprite(SpriteKind::Genlib, picture, PaletteSlots::defaults());
    ASSERT_EQ(genlib.bytes.size(), 6u);
    EXPECT_EQ(bitsOf(&genlib.bytes[2], 2), "1100000000000000");
    EXPECT_EQ(bitsOf(&genlib.bytes[4], 2), "1010000000000000");
    for (const SpriteKind kind : {SpriteKind::Graphlib, SpriteKind::GraphlibMasked}) {
        const bool masked = kind == SpriteKind::GraphlibMasked;
        const Sprite sprite = buildSprite(kind, picture, PaletteSlots::defaults());
        const std::size_t dark = masked ? 10 : 9;  // the dark sprite's header is 4 bytes too
        ASSERT_EQ(sprite.bytes.size(), masked ? 12u : 10u);
        EXPECT_EQ(bitsOf(&sprite.bytes[dark], 1), "11000000");
        EXPECT_EQ(bitsOf(&sprite.bytes[4], 1), "10100000");
        if (masked) {
            EXPECT_EQ(bitsOf(&sprite.bytes[5], 1), "11110000");
            EXPECT_EQ(bitsOf(&sprite.bytes[11], 1), "11110000");
        }
    }
}

// Every path of the plane kernels writes rows from the top and groups from the left, and the
// added columns beyond the picture give zero bits in every plane, the mask's included; without
// a mask plane none is written.
TEST(PlaneWalk, RowsFromTheTopAndZeroPadding) {
    const PictureSurface picture =
        test::drawPicture({"BBBBBBBBBBBBBBBBBBBB", "DDDDDDDDLLLLLLLLWWWW"});
    constexpr std::size_t kBytesPerRow = 3;  // 20 pixels padded to 24
    constexpr std::size_t kPlaneSize = 2 * kBytesPerRow;
    for (const PlanePath path : supportedPlanePaths()) {
        for (const bool masked : {false, true}) {
            SCOPED_TRACE(testing::Message() << planePathName(path) << " masked " << masked);
            std::vector<std::uint8_t> planes(3 * kPlaneSize, 0xAA);
            PlaneTarget target;
            target.dark = planes.data();
            target.light = planes.data() + kPlaneSize;
            target.mask = masked ? planes.data() + 2 * kPlaneSize : nullptr;
            target.rowStride = kBytesPerRow;
            target.groupsPerRow = kBytesPerRow;
            buildPlanes(picture, PaletteSlots::defaults(), target, path);
            std::vector<std::string> rows;
            for (std::size_t y = 0; y < 2; ++y) {
                const std::size_t at = y * kBytesPerRow;
                rows.push_back(std::to_string(y) + " " + bitsOf(target.dark + at, kBytesPerRow) +
                               " " + bitsOf(target.light + at, kBytesPerRow) + " " +
                               bitsOf(planes.data() + 2 * kPlaneSize + at, kBytesPerRow));
            }
            const std::string untouched = "101010101010101010101010";
            const std::vector<std::string> expected = {
                "0 111111111111111111110000 111111111111111111110000 " +
                    (masked ? "111111111111111111110000" : untouched),
                "1 111111110000000000000000 000000001111111100000000 " +
                    (masked ? "111111111111111111110000" : untouched),
            };
            EXPECT_EQ(rows, expected);
        }
    }
}

}  // namespace
}  // namespace grivane
