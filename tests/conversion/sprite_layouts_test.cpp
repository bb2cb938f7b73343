// The three layouts byte for byte: padding, names, and text agreeing with BIN. The worked
// examples are the golden cases (golden_test.cpp).
#include "conversion/sprite_layouts.h"

#include "conversion/sprite_text.h"
#include "conversion/test_pictures.h"

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace grivane {
namespace {

using test::bytesOf;
using test::drawPicture;

// An all-Black picture: each plane row holds width ones from the left, then zeros up to the
// padded width. The BIN header counts and the file length follow from the padded width.
TEST(SpriteBytes, PaddingWidths) {
    struct Case {
        SpriteKind kind;
        int width;
        int padded;
    };
    std::vector<Case> cases;
    const int widths[] = {1, 8, 15, 16, 17, 20, 240};
    const int genlibPadded[] = {16, 16, 16, 16, 32, 32, 240};
    const int graphlibPadded[] = {8, 8, 16, 16, 24, 24, 240};
    for (int i = 0; i < 7; ++i) {
        cases.push_back({SpriteKind::Genlib, widths[i], genlibPadded[i]});
        cases.push_back({SpriteKind::Graphlib, widths[i], graphlibPadded[i]});
        cases.push_back({SpriteKind::GraphlibMasked, widths[i], graphlibPadded[i]});
    }
    constexpr int height = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "kind " << static_cast<int>(c.kind) << " width " << c.width);
        const std::vector<std::uint8_t> bytes = spriteBytes(
            c.kind, test::filledPicture(c.width, height, 'B'), PaletteSlots::defaults());
        const int rowBytes = c.padded / 8;
        std::vector<std::uint8_t> row(static_cast<std::size_t>(rowBytes), 0);
        for (int x = 0; x < c.width; ++x) row[x / 8] |= static_cast<std::uint8_t>(0x80 >> x % 8);

        std::vector<std::uint8_t> expected;
        const auto plane = [&] {
            for (int y = 0; y < height; ++y)
                expected.insert(expected.end(), row.begin(), row.end());
        };
        if (c.kind == SpriteKind::Genlib) {
            expected = {height, static_cast<std::uint8_t>(c.padded / 16)};
            for (int y = 0; y < height; ++y) {
                for (int word = 0; word < c.padded / 16; ++word) {
                    for (int copy = 0; copy < 2; ++copy) {  // dark word, then light word
                        expected.push_back(row[2 * word]);
                        expected.push_back(row[2 * word + 1]);
                    }
                }
            }
        } else {
            const bool masked = c.kind == SpriteKind::GraphlibMasked;
            for (int sprite = 0; sprite < 2; ++sprite) {
                expected.insert(expected.end(),
                                {0, height, 0, static_cast<std::uint8_t>(rowBytes)});
                plane();
                if (masked) plane();
            }
        }
        EXPECT_EQ(bytes, expected);
    }
}

// Every hexadecimal value of a text, in order of appearance.
std::vector<std::uint8_t> hexValues(const std::string& text) {
    std::vector<std::uint8_t> values;
    for (std::size_t at = 0; at < text.size(); ++at) {
        std::size_t digits = 0;
        if (text[at] == '$') digits = at + 1;
        if (text.compare(at, 2, "0x") == 0) digits = at + 2;
        if (digits == 0) continue;
        std::size_t end = digits;
        while (end < text.size() && std::isxdigit(static_cast<unsigned char>(text[end]))) ++end;
        for (std::size_t pair = digits; pair + 1 < end; pair += 2) {
            values.push_back(
                static_cast<std::uint8_t>(std::stoi(text.substr(pair, 2), nullptr, 16)));
        }
        at = end - 1;
    }
    return values;
}

// The BIN payload without its headers.
std::vector<std::uint8_t> payload(SpriteKind kind, const std::vector<std::uint8_t>& bytes) {
    if (kind == SpriteKind::Genlib) return {bytes.begin() + 2, bytes.end()};
    const std::size_t half = bytes.size() / 2;
    std::vector<std::uint8_t> values(bytes.begin() + 4, bytes.begin() + half);
    values.insert(values.end(), bytes.begin() + half + 4, bytes.end());
    return values;
}

// Random pictures of every shape: both text dialects carry exactly the BIN values, in the same
// order (Genlib word pairs; light then dark, each with its mask), on the stated number of lines.
TEST(SpriteText, AgreesWithTheBinBytes) {
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> widthOf(1, kMaxPictureWidth);
    std::uniform_int_distribution<int> heightOf(1, kMaxPictureHeight);
    for (int round = 0; round < 40; ++round) {
        const int height = round < 3 ? 1 : heightOf(random);
        const PictureSurface picture = test::randomPicture(random, widthOf(random), height);
        for (const SpriteKind kind :
             {SpriteKind::Genlib, SpriteKind::Graphlib, SpriteKind::GraphlibMasked}) {
            const auto bin = spriteBytes(kind, picture, PaletteSlots::defaults());
            for (const OutputFormat format : {OutputFormat::Asm, OutputFormat::C}) {
                SCOPED_TRACE(testing::Message()
                             << picture.width() << " x " << height << " kind "
                             << static_cast<int>(kind) << " format " << static_cast<int>(format));
                const std::string text =
                    spriteText(kind, picture, PaletteSlots::defaults(), format, "s");
                EXPECT_EQ(hexValues(text), payload(kind, bin));

                const int extraLines[3][2] = {{2, 3}, {5, 7}, {7, 9}};
                const int rowsShown[3] = {1, 2, 4};
                const int k = static_cast<int>(kind);
                const int f = format == OutputFormat::C ? 1 : 0;
                std::size_t lines = 0;
                for (std::size_t at = text.find('\n'); at != std::string::npos;
                     at = text.find('\n', at + 1)) {
                    ASSERT_GT(at, 0u);
                    ASSERT_EQ(text[at - 1], '\r') << "bare LF at " << at;
                    ++lines;
                }
                EXPECT_EQ(lines,
                          static_cast<std::size_t>(rowsShown[k] * height + extraLines[k][f]));
                EXPECT_TRUE(text.ends_with("\r\n"));
            }
        }
    }
}

// The largest picture: 15 word pairs (Genlib) or 30 bytes (Graphlib) on each data line.
TEST(SpriteText, FullWidthRows) {
    const PictureSurface picture = test::filledPicture(240, 1, 'B');
    std::string pairs = "$FFFF,$FFFF";
    std::string bytes = "$FF";
    for (int i = 1; i < 15; ++i) pairs += ",$FFFF,$FFFF";
    for (int i = 1; i < 30; ++i) bytes += ",$FF";
    const std::string genlib =
        spriteText(SpriteKind::Genlib, picture, PaletteSlots::defaults(), OutputFormat::Asm, "s");
    EXPECT_EQ(genlib, "s:\r\n dc.b\t1,15\r\n dc.w\t" + pairs + "\r\n");
    const std::string graphlib =
        spriteText(SpriteKind::Graphlib, picture, PaletteSlots::defaults(), OutputFormat::Asm, "s");
    EXPECT_EQ(graphlib, "s_light:\r\n dc.w\t1,30\r\n dc.b\t" + bytes +
                            "\r\n\r\ns_dark:\r\n dc.w\t1,30\r\n dc.b\t" + bytes + "\r\n");
}

// Sprite names go in verbatim: empty, with blanks, with UTF-8 and with characters no assembler
// would take as a label.
TEST(SpriteText, NamesAreUsedVerbatim) {
    struct Case {
        SpriteKind kind;
        OutputFormat format;
        std::string name;
        std::string firstLine;
        std::string darkLabel;  // empty for Genlib, which has one label
    };
    const std::string odd = "my sprite \xC3\xA4\xE2\x82\xAC {1}";
    const Case cases[] = {
        {SpriteKind::Genlib, OutputFormat::Asm, "", ":", ""},
        {SpriteKind::Genlib, OutputFormat::C, "", "BGS  = {", ""},
        {SpriteKind::Graphlib, OutputFormat::Asm, "", "_light:", "_dark:"},
        {SpriteKind::Graphlib, OutputFormat::C, "", "_light = {", "_dark = {"},
        {SpriteKind::GraphlibMasked, OutputFormat::Asm, "", "_light:", "_dark:"},
        {SpriteKind::GraphlibMasked, OutputFormat::C, "", "_light = {", "_dark = {"},
        {SpriteKind::Genlib, OutputFormat::Asm, odd, odd + ":", ""},
        {SpriteKind::Genlib, OutputFormat::C, odd, "BGS " + odd + " = {", ""},
        {SpriteKind::Graphlib, OutputFormat::C, odd, odd + "_light = {", odd + "_dark = {"},
        {SpriteKind::GraphlibMasked, OutputFormat::Asm, " x ", " x _light:", " x _dark:"},
    };
    const PictureSurface picture = test::filledPicture(8, 2, 'D');
    for (const Case& c : cases) {
        SCOPED_TRACE("name '" + c.name + "'");
        const std::string text =
            spriteText(c.kind, picture, PaletteSlots::defaults(), c.format, c.name);
        EXPECT_TRUE(text.starts_with(c.firstLine + "\r\n")) << text;
        if (!c.darkLabel.empty()) {
            EXPECT_NE(text.find("\r\n\r\n" + c.darkLabel + "\r\n"), std::string::npos) << text;
        }
    }
}

// The White slot is read by the masked set only: moving it onto a colour in the picture changes
// the masked sprite and neither two-plane sprite.
TEST(SpriteLayouts, WhiteSlotMattersOnlyWhenMasked) {
    std::mt19937 random(7);
    const PictureSurface picture = test::randomPicture(random, 37, 9);
    PaletteSlots moved = PaletteSlots::defaults();
    moved.white = test::kOther;
    const PaletteSlots defaults = PaletteSlots::defaults();
    for (const SpriteKind kind : {SpriteKind::Genlib, SpriteKind::Graphlib}) {
        EXPECT_EQ(spriteBytes(kind, picture, moved), spriteBytes(kind, picture, defaults));
        for (const OutputFormat format : {OutputFormat::Asm, OutputFormat::C}) {
            EXPECT_EQ(spriteText(kind, picture, moved, format, "s"),
                      spriteText(kind, picture, defaults, format, "s"));
        }
    }
    EXPECT_NE(spriteBytes(SpriteKind::GraphlibMasked, picture, moved),
              spriteBytes(SpriteKind::GraphlibMasked, picture, defaults));
}

// Shared slots decide by the test order all the way into the output; a slot of -1 matches the
// added columns like any other colour.
TEST(SpriteLayouts, SharedSlotsAndTheNoColorSlot) {
    const PictureSurface picture = drawPicture({"B"});
    PaletteSlots blackIsLight = PaletteSlots::defaults();
    blackIsLight.lightGray = blackIsLight.black;
    EXPECT_EQ(spriteBytes(SpriteKind::Graphlib, picture, blackIsLight),
              bytesOf({0, 1, 0, 1, 0x80, 0, 1, 0, 1, 0x80}));
    PaletteSlots blackIsWhite = PaletteSlots::defaults();
    blackIsWhite.white = blackIsWhite.black;
    EXPECT_EQ(spriteBytes(SpriteKind::GraphlibMasked, picture, blackIsWhite),
              bytesOf({0, 1, 0, 1, 0x80, 0x80, 0, 1, 0, 1, 0x80, 0x80}));
    PaletteSlots lightIsNone = PaletteSlots::defaults();
    lightIsNone.lightGray = kNoColor;
    EXPECT_EQ(spriteBytes(SpriteKind::GraphlibMasked, drawPicture({"W"}), lightIsNone),
              bytesOf({0, 1, 0, 1, 0x7F, 0xFF, 0, 1, 0, 1, 0x00, 0xFF}));
}

}  // namespace
}  // namespace grivane
