// Sheets, the reverse reader's refusals and forms, and the first difference --check reports.
#include "conversion/data_compare.h"
#include "conversion/output_form.h"
#include "conversion/reverse_picture.h"
#include "conversion/sprite_layouts.h"
#include "conversion/sprite_reader.h"
#include "conversion/sprite_sheet.h"
#include "conversion/sprite_text.h"
#include "conversion/test_pictures.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace grivane {
namespace {

using test::bytesOf;

// Drives the reader with hand-built bytes and with data printed by the forward conversion, so that
// reading back is checked against both exact error wordings and known pixels. The decoded levels
// then go through layOutSprites to become pictures again, where transparency and cell filling are
// checked. The sheet tests cut a picture into frames, convert them and compare the joined output
// with output made in another way. The last test pins how two outputs are compared. Calls that
// return a variant or an optional are checked for both outcomes, with errorOf turning either
// result of a read into a string.
std::vector<std::uint8_t> bytesOfText(std::string_view text) { return {text.begin(), text.end()}; }

// Folds both outcomes into one string, so a case that should fail but reads well shows up as "read
// 1 sprites" in the mismatch instead of throwing from std::get.
std::string errorOf(SpriteKind kind, const std::vector<std::uint8_t>& data) {
    auto read = readSprites(kind, data);
    if (auto* error = std::get_if<SpriteDataError>(&read)) return describe(*error);
    return "read " + std::to_string(std::get<std::vector<SpriteImage>>(read).size()) + " sprites";
}

TEST(SpriteReader, BadDataIsRefusedNamingTheByteOrLine) {
    // The smallest Genlib sprite: height 1, 1 word a row, then a dark and a light word of 2 bytes
    // each. That is 6 bytes, so whatever plus() appends starts at byte 6.
    const auto genlib = bytesOf({1, 1, 0xFF, 0xFF, 0xFF, 0xFF});
    // Two halves of 5 bytes, light then dark, each with a height and a row width as
    // high-byte-first words and then one row. Read as masked, a half needs a mask row too and
    // takes 6 bytes, so the second header is taken from 1, 0, 1, 0xFF: height 256 and 511 bytes a
    // row.
    const auto graphlib = bytesOf({0, 1, 0, 1, 0xFF, 0, 1, 0, 1, 0xFF});
    // Takes the bytes by value, so genlib and graphlib stay whole for the later cases that use
    // them.
    auto plus = [](std::vector<std::uint8_t> bytes, std::initializer_list<int> more) {
        for (const int b : more) bytes.push_back(static_cast<std::uint8_t>(b));
        return bytes;
    };
    // One row of 16 words in each of two planes is 4 * 16 bytes after the 2-byte header. The data
    // is complete, so the width of 256 pixels is the one thing left to refuse.
    std::vector<std::uint8_t> tooWide(2 + 4 * 16, 0);
    tooWide[0] = 1, tooWide[1] = 16;
    struct Case {
        SpriteKind kind;
        std::vector<std::uint8_t> data;
        const char* expected;
    };
    // Byte positions count from 0 and line numbers from 1. A broken header is reported where it
    // starts, even if the data ends inside it, while missing words are reported where the data
    // ends: 5 of 6 bytes give "byte 5 ... 1 byte short". In quoted lines a TAB shows as '?', which
    // keeps the message on one line.
    const Case cases[] = {
        {SpriteKind::Genlib, {}, "byte 0: the data is empty"},
        {SpriteKind::Genlib, bytesOf({1}), "byte 0: the data ends in a header (sprite 0)"},
        {SpriteKind::Genlib, bytesOf({1, 1, 0xFF, 0xFF, 0xFF}),
         "byte 5: the data ends in the words (sprite 0), 1 byte short"},
        {SpriteKind::Genlib, plus(genlib, {1}), "byte 6: 1 byte left over after sprite 0"},
        {SpriteKind::Genlib, plus(genlib, {0, 1}), "byte 6: the height is 0 (sprite 1)"},
        {SpriteKind::Genlib, bytesOf({1, 0}), "byte 0: the width is 0 (sprite 0)"},
        {SpriteKind::Genlib, bytesOf({129, 1}), "byte 0: the height 129 is over 128 (sprite 0)"},
        {SpriteKind::Genlib, tooWide,
         "byte 0: the width 256 pixels (16 words a row) is over 240 (sprite 0)"},
        {SpriteKind::Graphlib, bytesOf({1, 1, 0, 1, 0xFF, 1, 1, 0, 1, 0xFF}),
         "byte 0: the height 257 is over 128 (sprite 0)"},
        {SpriteKind::Graphlib, bytesOf({0, 1, 0, 1, 0xFF, 0, 1, 0, 2, 0xFF}),
         "byte 5: the dark sprite's header (height 1, 2 bytes a row) disagrees with the light "
         "sprite's (height 1, 1 byte a row) (sprite 0)"},
        {SpriteKind::Graphlib, bytesOf({0, 2, 0, 1, 0xFF, 0xFF, 0, 2}),
         "byte 6: the data ends in a header (sprite 0)"},
        {SpriteKind::Graphlib, bytesOf({0, 2, 0, 1, 0xFF, 0xFF}),
         "byte 6: the data ends before the dark sprite (sprite 0)"},
        {SpriteKind::GraphlibMasked, graphlib,
         "byte 6: the dark sprite's header (height 256, 511 bytes a row) disagrees with the light "
         "sprite's (height 1, 1 byte a row) (sprite 0)"},
        {SpriteKind::Graphlib, plus(graphlib, {0, 1, 0}),
         "byte 10: 3 bytes left over after sprite 0"},
        // Texts.
        {SpriteKind::Graphlib, bytesOfText("hello\r\n"),
         "line 1: not one of Grivane's texts: it should open with a label 'NAME:' or an "
         "initialiser 'NAME = {'"},
        {SpriteKind::Graphlib, bytesOfText("\r\n\r\n"), "line 2: the text holds no sprite"},
        {SpriteKind::Graphlib, bytesOfText("s:"), "line 1: the text holds no sprite"},
        {SpriteKind::Graphlib, bytesOfText("s_light:\r\n dc.w\t1,1,1\r\n"),
         "line 2: a head line holds the height and the width, not 3 numbers (sprite 0)"},
        {SpriteKind::Graphlib, bytesOfText("s_light:\r\n dc.w\t1,1\r\n dc.b\t$FF,$00\r\n"),
         "line 3: a row of this sprite holds 1 number, not 2 (sprite 0)"},
        {SpriteKind::Graphlib, bytesOfText("s_light:\r\n dc.w\t1,2\r\n dc.b\t$FF\r\n"),
         "line 3: a row of this sprite holds 2 numbers, not 1 (sprite 0)"},
        {SpriteKind::Graphlib, bytesOfText("s_light:\r\n dc.w\t1,1\r\n dc.b\t$1FF\r\n"),
         "line 3: the value 511 does not fit a byte (sprite 0)"},
        {SpriteKind::Graphlib, bytesOfText("s_light:\r\n dc.w\t1,1\r\n dc.b\t$FG\r\n"),
         "line 3: '$FG' is not a number"},
        {SpriteKind::Graphlib, bytesOfText("s_light:\r\n dc.w\t2,1\r\n dc.b\t$FF\r\n"),
         "line 3: the text ends in the light plane (sprite 0), 1 row short"},
        {SpriteKind::Graphlib,
         bytesOfText("s_light:\r\n dc.w\t1,1\r\n dc.b\t$FF\r\n\r\ns_dark:\r\n dc.w\t1,2\r\n"),
         "line 6: the dark sprite's header (height 1, 2 bytes a row) disagrees with the light "
         "sprite's (height 1, 1 byte a row) (sprite 0)"},
        // The tool's GNU as text and C header.
        {SpriteKind::Graphlib,
         bytesOfText("\t.even\n\t.globl\ts_light\ns_light:\n\t.word\t1,1\n\t.byte\t0xFF\n\tnop\n"),
         "line 6: '?nop' is no line of a GNU as text"},
        {SpriteKind::Graphlib,
         bytesOfText("/* s */\nstatic const unsigned char s[] = {\n    0x00, 0x01, 0x00, 0x01, "
                     "0xFF,\n    0x00, 0x01, 0x00, 0x02, 0xFF\n};\n"),
         "line 4: the dark sprite's header (height 1, 2 bytes a row) disagrees with the light "
         "sprite's (height 1, 1 byte a row) (sprite 0)"},
        {SpriteKind::Graphlib,
         bytesOfText("/* s */\nstatic const unsigned char s[] = {\n    0x00, 0x01, 0x00, 0x01, "
                     "0xFF,\n    0x00, 0x01, 0x00, 0x01\n};\n"),
         "line 5: the data ends in the dark plane (sprite 0), 1 byte short"},
        {SpriteKind::Graphlib,
         bytesOfText("/* s */\nstatic const unsigned char s[] = {\n    0x00, 0x100\n};\n"),
         "line 3: the value 256 does not fit a byte"},
        {SpriteKind::Graphlib, bytesOfText("/* s */\nstatic const unsigned char s[] = {\n    0x00"),
         "line 3: the text ends inside an array"},
        {SpriteKind::Genlib, bytesOfText("s:\r\n dc.b\t0,1\r\n"),
         "line 2: the height is 0 (sprite 0)"},
        {SpriteKind::Genlib, bytesOfText("s:\r\n move.l\td0,d1\r\n"),
         "line 2: ' move.l?d0,d1' is no line of an ASM text"},
        {SpriteKind::Genlib, bytesOfText("BGS s = {\r\n\t1,1,\r\n{ 0xFFFF,0xFFFF\r\n}};\r\n"),
         "line 3: '{ 0xFFFF,0xFFFF' is no line of a C text"},
        {SpriteKind::Genlib, bytesOfText("BGS s = {\r\n\t1,1,\r\n{\t0xFFFF,0x10000\r\n}};\r\n"),
         "line 3: the value 65536 does not fit a word (sprite 0)"},
    };
    // EXPECT_EQ compares the std::string with the const char* by content, and it does not stop the
    // loop, so one run shows each case that fails.
    for (const Case& c : cases) EXPECT_EQ(errorOf(c.kind, c.data), c.expected);
}

// Many tiny sprites are refused at the first one past the bound, before memory runs out.
TEST(SpriteReader, TheNumberOfSpritesIsBounded) {
    std::vector<std::uint8_t> data;
    // Each sprite is 6 bytes, so the vector is sized once instead of being moved repeatedly while
    // it grows to millions of bytes.
    data.reserve((kMaxSprites + 1) * 6);
    // The <= gives one sprite more than the bound. Each is 16 x 1 pixels, so 1048576 of them hold
    // 16777216 pixels, far below the limit of 67108864, and it is the count that triggers the
    // refusal.
    for (std::size_t i = 0; i <= kMaxSprites; ++i) data.insert(data.end(), {1, 1, 0, 0, 0, 0});
    // Sprite numbers start at 0, so the first one past the bound is number kMaxSprites and begins
    // at byte kMaxSprites * 6.
    EXPECT_EQ(errorOf(SpriteKind::Genlib, data),
              "byte " + std::to_string(kMaxSprites * 6) +
                  ": more sprites than can be read back: at most 1048576 sprites of 67108864 "
                  "pixels in all (sprite 1048576)");
}

TEST(SpriteReader, TextsAreToldApartFromSpriteFilesByContent) {
    // The size is chosen for its header bytes: height 40 is the character '(' and 144 / 16 = 9
    // words is a TAB. Another size could give a control byte and make the file easy to tell from
    // text.
    const PictureSurface black = test::filledPicture(144, 40, 'B');
    const PaletteSlots palette = PaletteSlots::defaults();
    // H = 40 and Ww = 9 (TAB) and then only FF: a sprite file of printable bytes only.
    const auto bin = spriteBytes(SpriteKind::Genlib, black, palette);
    // Guards the premise of the test: if the header no longer held a TAB here, the reads below
    // could pass without trying the hard case.
    ASSERT_EQ(bin[1], '\t');
    const std::string asmText =
        spriteText(SpriteKind::Genlib, black, palette, OutputFormat::Asm, "");
    // Drops each CR, so this entry also proves that a text with bare LF line ends is read like the
    // CRLF one.
    const std::string lfText = [&] {
        std::string text = spriteText(SpriteKind::Graphlib, black, palette, OutputFormat::C, "x");
        std::erase(text, '\r');
        return text;
    }();
    for (const auto& [kind, data] :
         {std::pair{SpriteKind::Genlib, bin}, std::pair{SpriteKind::Genlib, bytesOfText(asmText)},
          std::pair{SpriteKind::Graphlib, bytesOfText(lfText)}}) {
        auto read = readSprites(kind, data);
        // The streamed message is evaluated only when the assertion fails, which is when the
        // variant holds the error, so std::get finds the type it asks for.
        ASSERT_TRUE(std::holds_alternative<std::vector<SpriteImage>>(read))
            << describe(std::get<SpriteDataError>(read));
        const auto& sprites = std::get<std::vector<SpriteImage>>(read);
        ASSERT_EQ(sprites.size(), 1u);
        EXPECT_EQ(sprites[0].width, 144);
        EXPECT_EQ(sprites[0].height, 40);
        // Level 3 is Black, where both planes have their bit set. The full vector is compared, so
        // a shifted row or a swapped size cannot slip through.
        EXPECT_EQ(sprites[0].levels, std::vector<std::uint8_t>(144 * 40, 3));
    }
}

// Names are used verbatim, so a name may look like any line of a text; it is still a name.
TEST(SpriteReader, NamesThatLookLikeDataAreIgnored) {
    const PictureSurface picture = test::drawPicture({"BLDW.BBL", "WWLL..DB"});
    const PaletteSlots palette = PaletteSlots::defaults();
    // The BIN form carries no name, so its reading is a reference that the names below cannot
    // influence.
    const auto expected = std::get<std::vector<SpriteImage>>(readSprites(
        SpriteKind::GraphlibMasked, spriteBytes(SpriteKind::GraphlibMasked, picture, palette)));
    // Each name imitates something the reader looks for: no name at all, a data line, an
    // initialiser, a closing brace, a Genlib header line and a label. The last one holds bytes
    // above 0x7F.
    for (const char* name :
         {"", " dc.b\t9,9", "a = {", "}};", "\t1,1,", "x:", "\xC3\xA9t\xC3\xA9"}) {
        for (const OutputFormat format : {OutputFormat::Asm, OutputFormat::C}) {
            SCOPED_TRACE(std::string("name '") + name + "'");
            const std::string text =
                spriteText(SpriteKind::GraphlibMasked, picture, palette, format, name);
            auto read = readSprites(SpriteKind::GraphlibMasked, bytesOfText(text));
            ASSERT_TRUE(std::holds_alternative<std::vector<SpriteImage>>(read))
                << describe(std::get<SpriteDataError>(read));
            // Comparing whole sprites catches a name taken for data, since that would add a row,
            // change the size or shift the levels.
            EXPECT_EQ(std::get<std::vector<SpriteImage>>(read), expected);
        }
    }
}

TEST(SpriteReader, TheWorkedExampleOfEveryLevelAndTransparency) {
    auto read = readSprites(SpriteKind::GraphlibMasked,
                            bytesOf({0, 1, 0, 1, 0x16, 0x3E, 0, 1, 0, 1, 0x0E, 0x3E}));
    const auto& sprites = std::get<std::vector<SpriteImage>>(read);
    ASSERT_EQ(sprites.size(), 1u);
    // A pixel's level is its light bit plus twice its dark bit, or 4 where the mask bit is clear.
    // Light 0x16 is 00010110, dark 0x0E is 00001110 and mask 0x3E is 00111110. Pixel 3 has light 1
    // and dark 0, giving 1; pixel 4 has 0 and 1, giving 2; pixel 5 has both, giving 3; pixels 0, 1
    // and 7 lie outside the mask.
    const std::vector<std::uint8_t> expected = {4, 4, 0, 1, 2, 3, 3, 4};
    EXPECT_EQ(sprites[0].levels, expected);

    const PaletteSlots palette{0x0000FF, 0x00FF00, 0xFF0000, 0x123456};
    // The asked width of 6 is allowed because 6 pixels would be padded to the same 8. Levels 0 to
    // 3 pick the slots in their declared order, level 4 becomes kNoColor, and the last two of the
    // eight pixels are cut off.
    const auto laid = layOutSprites(sprites, SpriteKind::GraphlibMasked, palette, {6, 0});
    const auto& picture = std::get<PictureSurface>(laid);
    const std::vector<ColorValue> colors = {kNoColor, kNoColor, 0x0000FF,
                                            0x00FF00, 0xFF0000, 0x123456};
    // A hard stop, because the loop below reads six points and a narrower picture would not have
    // them.
    ASSERT_EQ(picture.width(), 6);
    for (int x = 0; x < 6; ++x) EXPECT_EQ(picture.Point(x, 0), colors[x]) << x;
}

TEST(ReversePicture, WidthMustLieInTheLastGroupAndCellsFillWithNothing) {
    // The levels run row by row, so the vector must hold width * height entries: 32 * 1 here and
    // 16 * 2 for the narrow sprite.
    const SpriteImage wide{32, 1, std::vector<std::uint8_t>(32, 3)};
    const SpriteImage narrow{16, 2, std::vector<std::uint8_t>(32, 1)};
    const PaletteSlots palette = PaletteSlots::defaults();
    // Passes the width as layOutSprites gets it from -w. A refusal comes back as a plain string in
    // the variant, so success needs a text of its own to compare with.
    auto error = [&](const std::vector<SpriteImage>& sprites, SpriteKind kind, int width) {
        auto laid = layOutSprites(sprites, kind, palette, {width, 0});
        auto* words = std::get_if<std::string>(&laid);
        return words ? *words : std::string("laid out");
    };
    // Genlib pads to 16 pixels, so a sprite stored 32 wide came from a picture 17 to 32 wide. A
    // picture of 16 would have been stored 16 wide.
    EXPECT_EQ(error({wide}, SpriteKind::Genlib, 16),
              "-w 16 is not in the last group of sprite 0, which is 32 pixels wide: give 17 to 32");
    EXPECT_EQ(error({wide}, SpriteKind::Genlib, 17), "laid out");
    // Graphlib pads to 8 pixels, which narrows the range to 25 to 32: a width of 24 already fills
    // three bytes and would not have been given a fourth.
    EXPECT_EQ(error({wide}, SpriteKind::Graphlib, 24),
              "-w 24 is not in the last group of sprite 0, which is 32 pixels wide: give 25 to 32");
    EXPECT_EQ(error({wide}, SpriteKind::Graphlib, 33),
              "-w 33 is not in the last group of sprite 0, which is 32 pixels wide: give 25 to 32");
    // One width has to suit each sprite in the data. 30 fits the first, at 25 to 32, but not the
    // second, which is 16 wide and allows 9 to 16.
    EXPECT_EQ(error({wide, narrow}, SpriteKind::Graphlib, 30),
              "-w 30 is not in the last group of sprite 1, which is 16 pixels wide: give 9 to 16");

    // Three sprites in rows of two: cells of the largest size, the rest White (or transparent).
    for (const SpriteKind kind : {SpriteKind::Graphlib, SpriteKind::GraphlibMasked}) {
        // A width of 0 keeps each sprite at its stored width, and 2 is the number of cells in a
        // row. Cells take the largest width and the largest height, 32 x 2, so three sprites fill
        // two rows and the picture is 64 x 4.
        auto laid = layOutSprites({wide, narrow, narrow}, kind, palette, {0, 2});
        const auto& picture = std::get<PictureSurface>(laid);
        // Plain Graphlib has no transparent level, so uncovered area has to be White; the masked
        // kind can leave it without a colour.
        const ColorValue nothing = kind == SpriteKind::Graphlib ? palette.white : kNoColor;
        EXPECT_EQ(picture.width(), 64);
        EXPECT_EQ(picture.height(), 4);
        EXPECT_EQ(picture.Point(31, 0), palette.black);
        EXPECT_EQ(picture.Point(0, 1), nothing);             // under the wide sprite
        // The second cell starts at x = 32, so 47 is the last column of the 16-pixel sprite, and
        // 48 in the next check is the first column past it.
        EXPECT_EQ(picture.Point(47, 1), palette.lightGray);  // the narrow one beside it
        EXPECT_EQ(picture.Point(48, 0), nothing);
        EXPECT_EQ(picture.Point(15, 3), palette.lightGray);  // second row
        EXPECT_EQ(picture.Point(32, 2), nothing);            // the empty cell
    }
}

TEST(ReversePicture, PalettesThatCannotComeBackAreNamed) {
    const PaletteSlots distinct = PaletteSlots::defaults();
    PaletteSlots twice = distinct;
    // Two slots of one colour make levels 0 and 3 look alike in the picture, so converting it
    // again could not tell them apart.
    twice.white = twice.black;
    EXPECT_FALSE(reversePaletteProblem(SpriteKind::Genlib, distinct, 0x00FFC0C0));
    EXPECT_TRUE(reversePaletteProblem(SpriteKind::Genlib, twice, 0x00FFC0C0));
    PaletteSlots background = distinct;
    // The same colour now serves as Light Gray and as the third argument. Only the masked kind is
    // refused, because only it has transparent pixels to keep apart from the four slots.
    background.lightGray = 0x00FFC0C0;
    EXPECT_FALSE(reversePaletteProblem(SpriteKind::Graphlib, background, 0x00FFC0C0));
    EXPECT_TRUE(reversePaletteProblem(SpriteKind::GraphlibMasked, background, 0x00FFC0C0));
}

TEST(SpriteSheet, GridsAreWholeNumbersOfFrames) {
    std::string reason;
    const auto grid = sheetGrid(4096, 4096, {16, 16});
    ASSERT_TRUE(grid.has_value());
    // 4096 / 16 = 256 frames each way, so the count is 256 * 256 = 65536, one more than 16 bits
    // can hold.
    EXPECT_EQ(grid->count(), 65536);
    EXPECT_FALSE(sheetGrid(20, 16, {16, 16}, &reason));
    EXPECT_EQ(reason, "the sheet is 20x16 pixels, not a whole number of 16x16 frames");
    // The sheet is exactly one frame, so the division comes out even and the refusal rests on the
    // width alone, 241 against the limit of 240.
    EXPECT_FALSE(sheetGrid(241, 10, {241, 10}, &reason));
    EXPECT_EQ(reason, "frames of 241x10 pixels are outside 1x1 to 240x128");
    // A frame of width 0 has to come back as a refusal, since no count of such frames could fill
    // the sheet.
    EXPECT_FALSE(sheetGrid(16, 16, {0, 16}, &reason));
    // The limits are inclusive: the largest frame is accepted.
    EXPECT_TRUE(sheetGrid(240, 128, {240, 128}).has_value());
}

TEST(SpriteSheet, FramesRowByRowNamedAndEmptyOnesSkipped) {
    // Frames of 2 x 1 in a 2 x 2 grid: 0 draws, 1 is White (draws nothing plain, draws masked),
    // 2 is of no slot (draws nothing in any kind), 3 draws.
    const PictureSurface sheet = test::drawPicture({"BLWW", "..DB"});
    const auto grid = sheetGrid(sheet.width(), sheet.height(), {2, 1});
    ASSERT_TRUE(grid.has_value());
    const std::vector<FrameCell> cells = frameCells(*grid);
    // Cell 3 is the second column of the second row, so its view starts at x = 2, y = 1. Copying
    // it into a surface of its own allows a comparison with a picture drawn separately.
    EXPECT_EQ(PictureSurface(frameView(sheet, cells[3])), test::drawPicture({"DB"}));

    const PaletteSlots palette = PaletteSlots::defaults();
    // Returns the indices of the frames kept and, on the way, checks the name and the ASM text of
    // each of them, so each call below tests more than the list it compares.
    auto indices = [&](SpriteKind kind, bool skip) {
        std::vector<int> kept;
        // Frames that draw nothing are still returned; leaving them out is up to the caller,
        // through drawsNothing.
        for (const SheetFrame& output : convertSheet(sheet, cells, kind, palette, "walk")) {
            if (skip && drawsNothing(kind, output.sprite.coverage)) continue;
            kept.push_back(output.cell.index);
            // The number comes from the cell and not from the position in the output, so skipping
            // leaves gaps: plain Graphlib keeps walk_0 and walk_3.
            EXPECT_EQ(output.name, "walk_" + std::to_string(output.cell.index));
            // The reference converts the frame as a picture of its own, so pixels leaking in from
            // a neighbouring frame would show as a difference.
            const std::string expectedText = [&] {
                const PictureSurface alone(frameView(sheet, output.cell));
                return spriteText(kind, alone, palette, OutputFormat::Asm, output.name);
            }();
            const std::vector<std::uint8_t> data =
                formData(outputForm(OutputFormat::Asm), output.sprite, output.name);
            EXPECT_EQ(std::string(data.begin(), data.end()), expectedText);
        }
        return kept;
    };
    EXPECT_EQ(indices(SpriteKind::Graphlib, false), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(indices(SpriteKind::Graphlib, true), (std::vector<int>{0, 3}));
    EXPECT_EQ(indices(SpriteKind::Genlib, true), (std::vector<int>{0, 3}));
    // Frame 1 stays because White pixels set mask bits, although both of its planes are zero.
    EXPECT_EQ(indices(SpriteKind::GraphlibMasked, true), (std::vector<int>{0, 1, 3}));
}

TEST(SpriteSheet, JoinedTextsHaveOneEmptyLineBetweenFrames) {
    const std::vector<std::vector<std::uint8_t>> frames = {bytesOfText("a\r\n"),
                                                           bytesOfText("b\r\n")};
    auto joinFrames = [&frames](OutputFormat format) {
        std::vector<std::uint8_t> joined;
        // Each part is copied into joined as it arrives, so the test relies only on the parts'
        // order and not on how the writer divides them.
        FramesWriter writer(outputForm(format), [&joined](std::span<const std::uint8_t> part) {
            joined.insert(joined.end(), part.begin(), part.end());
        });
        for (const std::vector<std::uint8_t>& frame : frames) writer.addData(frame);
        return joined;
    };
    EXPECT_EQ(joinFrames(OutputFormat::C), bytesOfText("a\r\n\r\nb\r\n"));
    // The form decides about the empty line, not the content: the same bytes are joined without a
    // gap as BIN, where two extra bytes would shift each later sprite.
    EXPECT_EQ(joinFrames(OutputFormat::Bin), bytesOfText("a\r\nb\r\n"));
}

// The header printed as it comes, from its parts (its opening given the frame count and the
// largest frame), is the header printed whole: with frames of their own size and place (--crop)
// and a table listing mirrors and a repeat.
TEST(SpriteSheet, TheHeaderPrintedFrameByFrameIsTheHeaderPrintedWhole) {
    const OutputForm& header = *findOutputForm("h");
    const PaletteSlots palette = PaletteSlots::defaults();
    const Sprite wide = buildSprite(SpriteKind::Graphlib, test::filledPicture(12, 5, 'B'), palette);
    const Sprite small = buildSprite(SpriteKind::Graphlib, test::filledPicture(3, 2, 'D'), palette);
    // Three sheet frames and their mirrors name only three stored ones: the third frame repeats
    // walk_0, and walk_1 serves as its own mirror.
    FrameTable table;
    table.storedAs = {"walk_0", "walk_1", "walk_0"};
    table.mirrorStoredAs = {"walk_0_mirror", "walk_1", "walk_0_mirror"};
    table.frameWidth = 12;
    table.frameHeight = 5;
    for (const bool cropped : {false, true}) {
        SCOPED_TRACE(cropped);
        const std::optional<FrameOffset> at =
            cropped ? std::optional(FrameOffset{4, 1}) : std::nullopt;
        const Sprite& second = cropped ? small : wide;
        // The geometry is passed by address, so wide and small must outlive both the streamed and
        // the whole printing.
        const HeaderFrame frames[] = {{"walk_0", wide.bytes, &wide.geometry, at},
                                      {"walk_1", second.bytes, &second.geometry, at},
                                      {"walk_0_mirror", wide.bytes, &wide.geometry, at}};
        std::vector<std::uint8_t> streamed;
        FramesWriter writer(
            header,
            [&](std::span<const std::uint8_t> part) {
                streamed.insert(streamed.end(), part.begin(), part.end());
            },
            SpriteKind::Graphlib, wide.geometry, wide.bytes.size(), table.entries().size(), "walk",
            "walk.h walk");
        for (const HeaderFrame& frame : frames) {
            writer.addFrame(SpriteKind::Graphlib, *frame.geometry, frame.bytes, frame.name,
                            frame.offset);
        }
        // The table goes last, after the stored frames it refers to, and has to land where
        // framesData puts it for the bytes to agree.
        writer.addTable(SpriteKind::Graphlib, table, "walk");
        EXPECT_EQ(streamed, framesData(header, SpriteKind::Graphlib, wide.geometry, frames, "walk",
                                       &table, "walk.h walk"));
    }
}

// The size of a sheet's data from one frame and two: BIN to the byte, the texts as printed but
// for the names' digits, which the estimate takes as wide as the last frame's.
TEST(SpriteSheet, DataSizeFromTheFrameCountAndSize) {
    const PaletteSlots palette = PaletteSlots::defaults();
    const PictureSurface black = test::filledPicture(12, 5, 'B');
    for (const OutputForm& form : outputForms()) {
        for (const SpriteKind kind :
             {SpriteKind::Genlib, SpriteKind::Graphlib, SpriteKind::GraphlibMasked}) {
            const Sprite sprite = buildSprite(kind, black, palette);
            // With 10 frames the names end in one digit, walk_0 to walk_9; with 101 they have one,
            // two and three digits, which is where the estimate drifts furthest.
            for (const int count : {1, 2, 10, 101}) {
                SCOPED_TRACE(std::string(form.format) + " " + std::string(form.syntax) + " " +
                             std::to_string(static_cast<int>(kind)) + " " + std::to_string(count));
                std::vector<std::string> names;
                for (int k = 0; k < count; ++k) names.push_back("walk_" + std::to_string(k));
                std::vector<HeaderFrame> frames;
                for (const std::string& name : names) frames.push_back({name, sprite.bytes});
                const std::size_t printed =
                    framesData(form, kind, sprite.geometry, frames, "walk").size();
                const std::uint64_t estimate = framesDataSize(form, sprite, count, "walk");
                if (isBin(form)) {
                    // BIN holds no names, so nothing is left to estimate and the size must match
                    // exactly.
                    EXPECT_EQ(estimate, printed);
                    continue;
                }
                // Each name of fewer digits than the last takes one byte or two less a use; the
                // header's frame count, printed in the sheet's own part, is not counted.
                EXPECT_GE(estimate + 8, printed);
                // For 101 frames, ten names are two digits short of walk_100 and ninety are one
                // short, so each use of the names adds 110 bytes to the estimate. The bound allows
                // 8 * 101 = 808.
                EXPECT_LE(estimate, printed + 8 * static_cast<std::size_t>(count));
            }
        }
    }
}

TEST(DataCompare, FirstDifferingByteOrLine) {
    struct Case {
        const char* data;
        const char* expected;
        OutputFormat format;
        std::optional<DataPosition> difference;
    };
    using Unit = DataPosition::Unit;
    const Case cases[] = {
        {"abc", "abc", OutputFormat::Bin, std::nullopt},
        {"abc", "abd", OutputFormat::Bin, DataPosition{Unit::Byte, 2}},
        {"ab", "abc", OutputFormat::Bin, DataPosition{Unit::Byte, 2}},
        {"abcd", "abc", OutputFormat::Bin, DataPosition{Unit::Byte, 3}},
        {"", "a", OutputFormat::Bin, DataPosition{Unit::Byte, 0}},
        {"a\r\nb\r\n", "a\r\nb\r\n", OutputFormat::Asm, std::nullopt},
        {"a\r\nb\r\n", "a\r\nc\r\n", OutputFormat::Asm, DataPosition{Unit::Line, 2}},
        {"a\nb\r\n", "a\r\nb\r\n", OutputFormat::C, DataPosition{Unit::Line, 1}},
        {"a\r\n", "a\r\nb\r\n", OutputFormat::C, DataPosition{Unit::Line, 2}},
        {"a\r\nb\r\n\r\n", "a\r\nb\r\n", OutputFormat::C, DataPosition{Unit::Line, 3}},
    };
    for (const Case& c : cases) {
        // The data under test comes first and the expected data second. Two empty optionals
        // compare equal, which is how the cases without a difference pass.
        EXPECT_EQ(firstDifference(bytesOfText(c.data), bytesOfText(c.expected), c.format),
                  c.difference)
            << c.data << " / " << c.expected;
    }
}

}  // namespace
}  // namespace grivane
