// The forms printed from the BIN bytes for other toolchains: the C header and GNU as syntax.
#include "conversion/header_text.h"
#include "conversion/sprite_layouts.h"
#include "conversion/sprite_text.h"
#include "conversion/test_pictures.h"

#include <random>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace grivane {
namespace {

using test::drawPicture;

// The kinds that the loops below run through; one missing here would go untested in both the GNU
// and the header checks.
constexpr SpriteKind kKinds[] = {SpriteKind::Genlib, SpriteKind::Graphlib,
                                 SpriteKind::GraphlibMasked};

// The search resumes after the inserted text, so a replacement is not scanned again. The text
// searched for must not be empty, as an empty one is found at every position.
std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// The default ASM text as GNU as without MRI mode reads it, made line by line from the text.
std::string gnuFromDefault(const std::string& asmText) {
    // The GNU form ends its lines in a bare line feed, so the carriage returns of the default text
    // have to go before the two can be compared.
    std::string text = replaceAll(asmText, "\r\n", "\n");
    text = replaceAll(text, " dc.b\t", "\t.byte\t");
    text = replaceAll(text, " dc.w\t", "\t.word\t");
    text = replaceAll(text, "$", "0x");
    // A label alone on its line grows to three: "sprite_light:" becomes .even, .globl sprite_light
    // and then the label itself. The name must reach from line start to colon, so data lines do
    // not match.
    return std::regex_replace(text, std::regex("^([A-Za-z_0-9]*):$", std::regex::multiline),
                              "\t.even\n\t.globl\t$1\n$1:");
}

TEST(GnuAsmDialect, WorkedExampleLineByLine) {
    // Eight B pixels set all eight bits in the light and in the dark plane, hence 0xFF in both
    // halves. The words 1,1 are one row and one byte per row.
    const PictureSurface picture = drawPicture({"BBBBBBBB"});
    EXPECT_EQ(printSpriteText(buildSprite(SpriteKind::Graphlib, picture, PaletteSlots::defaults()),
                              kGnuAsmDialect, "sprite"),
              "\t.even\n\t.globl\tsprite_light\nsprite_light:\n\t.word\t1,1\n\t.byte\t0xFF\n"
              "\n"
              "\t.even\n\t.globl\tsprite_dark\nsprite_dark:\n\t.word\t1,1\n\t.byte\t0xFF\n");
}

// The GNU dialect's row against the default one's: they agree line for line on every kind, for
// widths that pad, odd plane sizes and one-row pictures.
TEST(GnuAsmDialect, SameLinesAsTheDefaultForm) {
    // A fixed seed makes a failing picture come back on the next run.
    std::mt19937 random(16);
    const PaletteSlots slots = PaletteSlots::defaults();
    for (const SpriteKind kind : kKinds) {
        // With rows padded to whole bytes, a 20 x 5 Graphlib plane has 3 bytes a row and 15 in
        // all, an odd size; 33 pixels need a fifth byte for a single pixel.
        for (const auto& [width, height] :
             {std::pair{1, 1}, {8, 3}, {20, 5}, {33, 2}, {240, 128}}) {
            const PictureSurface picture = test::randomPicture(random, width, height);
            SCOPED_TRACE(testing::Message()
                         << static_cast<int>(kind) << " " << width << "x" << height);
            // Both sides start from the same picture and differ only in the dialect, so a mismatch
            // points at the printed form and not at the bytes.
            EXPECT_EQ(
                printSpriteText(buildSprite(kind, picture, slots), kGnuAsmDialect, "hero_1"),
                gnuFromDefault(spriteText(kind, picture, slots, OutputFormat::Asm, "hero_1")));
        }
    }
}

TEST(HeaderText, GraphlibWorkedExampleWhole) {
    const PictureSurface picture = drawPicture({"BBBBBBBB"});
    // Each half is a height word 00 01, a bytes-per-row word 00 01 and one plane byte FF. That is
    // 5 bytes, which gives the size of 10 and the dark sprite's offset of 5.
    EXPECT_EQ(
        headerText(buildSprite(SpriteKind::Graphlib, picture, PaletteSlots::defaults()), "sprite"),
        "/* Graphlib sprite of 8 x 1 pixels: the 10 bytes of its BIN file, made by "
        "Grivane. */\n"
        "#ifndef GRIVANE_SPRITE_H\n#define GRIVANE_SPRITE_H\n\n"
        "#define sprite_WIDTH 8\n#define sprite_HEIGHT 1\n#define sprite_SIZE 10\n\n"
        "static const unsigned char sprite[] = {\n"
        "    0x00, 0x01, 0x00, 0x01, 0xFF, 0x00, 0x01, 0x00, 0x01, 0xFF\n"
        "};\n\n"
        "/* The light and the dark sprite, each a big-endian height word and bytes-per-row "
        "word\n   and its plane. */\n"
        "#define sprite_light (sprite + 0)\n#define sprite_dark (sprite + 5)\n\n"
        "#endif\n");
}

// Every value back from the text, at most 16 a line, and the dark sprite where the BIN has it.
TEST(HeaderText, ValuesLinesAndOffsetsForEveryKind) {
    std::mt19937 random(17);
    // A value is followed by a comma and a space inside a line, by a bare comma where the line
    // breaks, and by nothing after the last value.
    const std::regex line("^    (0x[0-9A-F]{2}(, |,$|$))+$");
    const std::regex value("0x([0-9A-F]{2})");
    for (const SpriteKind kind : kKinds) {
        // 37 pixels take 5 bytes a row, so a Graphlib plane is 45 bytes. With its two header words
        // each half is 49 and the sprite 98; the mask makes a half 94 and the sprite 188.
        const PictureSurface picture = test::randomPicture(random, 37, 9);
        const Sprite sprite = buildSprite(kind, picture, PaletteSlots::defaults());
        const std::vector<std::uint8_t>& bytes = sprite.bytes;
        const std::string text = headerText(sprite, "ship");
        SCOPED_TRACE(text);
        EXPECT_EQ(text.find('\r'), std::string::npos);
        // Seven is the length of the searched text, so this is the start of the first line of
        // values.
        const std::size_t open = text.find("[] = {\n") + 7;
        const std::string body = text.substr(open, text.find("};\n") - open);
        std::vector<std::uint8_t> read;
        std::size_t lines = 0;
        // Each step moves past a line break. This relies on the last line ending in one too, which
        // brings the position exactly to the end of the body.
        for (std::size_t at = 0; at < body.size(); at = body.find('\n', at) + 1, ++lines) {
            const std::string one = body.substr(at, body.find('\n', at) - at);
            EXPECT_TRUE(std::regex_match(one, line)) << one;
            const auto count = std::distance(std::sregex_iterator(one.begin(), one.end(), value),
                                             std::sregex_iterator());
            EXPECT_LE(count, 16);
            for (auto it = std::sregex_iterator(one.begin(), one.end(), value);
                 it != std::sregex_iterator(); ++it) {
                read.push_back(static_cast<std::uint8_t>(std::stoi((*it)[1], nullptr, 16)));
            }
        }
        EXPECT_EQ(read, bytes);
        // Rounded up: 98 bytes need 7 lines, the last of which has room to spare.
        EXPECT_EQ(lines, (bytes.size() + 15) / 16);
        // The line break belongs to the searched text, so that a size of 98 is not found in 980.
        EXPECT_NE(text.find("#define ship_SIZE " + std::to_string(bytes.size()) + "\n"),
                  std::string::npos);
        EXPECT_NE(text.find("#define ship_WIDTH 37\n#define ship_HEIGHT 9\n"), std::string::npos);
        const bool graphlib = kind != SpriteKind::Genlib;
        // The two halves are equally long, so the dark one starts at half the size. For Genlib the
        // same comparison demands that the define is absent.
        EXPECT_EQ(text.find("#define ship_dark (ship + " + std::to_string(bytes.size() / 2) +
                            ")\n") != std::string::npos,
                  graphlib);
        EXPECT_EQ(text.find("#define ship_light (ship + 0)\n") != std::string::npos, graphlib);
    }
}

TEST(HeaderText, IncludeGuardIsAnUnreservedIdentifier) {
    // Letters are raised to capitals, a run of other characters shrinks to one underscore, and
    // underscores at the ends are dropped. Double underscores are reserved in C++, which is why
    // a__b_ gives A_B. The two bytes of the accented letter also make a single underscore.
    const std::pair<const char*, const char*> cases[] = {
        {"sprite", "GRIVANE_SPRITE_H"},
        {"hero_walk", "GRIVANE_HERO_WALK_H"},
        {"hero-walk", "GRIVANE_HERO_WALK_H"},
        {"_1up", "GRIVANE_1UP_H"},
        {"a__b_", "GRIVANE_A_B_H"},
        {"Boss.v2", "GRIVANE_BOSS_V2_H"},
        {"", "GRIVANE_H"},
        {"h\xC3\xA9ros", "GRIVANE_H_ROS_H"},
    };
    for (const auto& [name, guard] : cases) EXPECT_EQ(includeGuard(name), guard) << name;
}

// A file's header: its guard from the file's name and the sprite's; standard output, the name's.
TEST(HeaderText, FileGuardTakesTheFileNameAndTheSpriteName) {
    // The folder does not enter the guard, while the dot of the file name becomes an underscore.
    EXPECT_EQ(includeGuard(headerGuardName("gfx/ship.h", "sprite")), "GRIVANE_SHIP_H_SPRITE_H");
    EXPECT_EQ(includeGuard(headerGuardName("ship.h", "Ship")), "GRIVANE_SHIP_H_SHIP_H");
    EXPECT_EQ(includeGuard(headerGuardName("", "sprite")), "GRIVANE_SPRITE_H");
    // Sixteen pixels in one row are 2 bytes in each of two planes, so 4 bytes fit the size. The
    // guard name is passed apart from the sprite name, and its space turns into an underscore.
    const std::string text = headerText(SpriteKind::Genlib, {16, 1}, std::vector<std::uint8_t>(4),
                                        "rock", "rock.h rock");
    EXPECT_NE(text.find("#ifndef GRIVANE_ROCK_H_ROCK_H\n#define GRIVANE_ROCK_H_ROCK_H\n"),
              std::string::npos);
}

}  // namespace
}  // namespace grivane
