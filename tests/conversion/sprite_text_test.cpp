// Text printed from sprite bytes: the data lines and a dialect row that is not one of ours.
#include "conversion/sprite_text.h"

#include "conversion/test_pictures.h"

#include <gtest/gtest.h>

namespace grivane {
namespace {

TEST(DataLines, ValuesPrefixesSeparatorsAndAShortLastLine) {
    const std::vector<std::uint8_t> bytes = test::bytesOf({0x00, 0x0F, 0xA5, 0xFF, 0x10});
    std::string text = ">";
    appendDataLines(text, bytes, 1, 2, {"\t.byte ", "0x", ", 0x", " ;", "\n"});
    EXPECT_EQ(text, ">\t.byte 0x00, 0x0F ;\n\t.byte 0xA5, 0xFF ;\n\t.byte 0x10\n");

    text.clear();
    appendDataLines(text, test::bytesOf({0xC0, 0x01, 0x0F, 0x0A}), 2, 8, {"W", "$", ",$", "", ";"});
    EXPECT_EQ(text, "W$C001,$0F0A;");

    text = "kept";
    appendDataLines(text, {}, 1, 16, {"x", "x", "x", "x", "x"});
    EXPECT_EQ(text, "kept");
}

// A dialect row of a form the program does not have, printed from the bytes alone: heads with
// every placeholder, a separator before the dark sprite and the mask between.
TEST(TextDialect, ANewRowNeedsNoNewCode) {
    constexpr TextDialect kTrial{
        "\n",
        "%L (%Wx%H, %G words, %S bytes, 100%%)\n",
        "end %N\n",
        "\t.globl %L\n%L:\n\t.word\t%H,%G\n",
        "; mask of %L\n",
        "",
        "\t.even\n",
        {"\t.byte\t", "0x", ",0x", "", "\n"},
        {"\t.word\t", "0x", ",0x", "", "\n"},
    };
    const PictureSurface picture = test::drawPicture({"..WLDBB."});
    const Sprite masked =
        buildSprite(SpriteKind::GraphlibMasked, picture, PaletteSlots::defaults());
    EXPECT_EQ(printSpriteText(masked, kTrial, "s"),
              "\t.globl s_light\ns_light:\n\t.word\t1,1\n\t.byte\t0x16\n; mask of s_light\n"
              "\t.byte\t0x3E\n\t.even\n"
              "\t.globl s_dark\ns_dark:\n\t.word\t1,1\n\t.byte\t0x0E\n; mask of s_dark\n"
              "\t.byte\t0x3E\n");
    const Sprite genlib =
        buildSprite(SpriteKind::Genlib, test::filledPicture(20, 1, 'B'), PaletteSlots::defaults());
    EXPECT_EQ(printSpriteText(genlib, kTrial, "g"),
              "g (20x1, 2 words, 10 bytes, 100%)\n\t.word\t0xFFFF,0xFFFF,0xF000,0xF000\nend g\n");
}

}  // namespace
}  // namespace grivane
