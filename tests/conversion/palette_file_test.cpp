// The palette file readers on small fixtures of each format, their messages for bad files, and
// every writer read back.
#include "conversion/palette_file.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace grivane {
namespace {

// Stands for the key colour throughout; it equals none of the greys, so a key left among the
// colours is noticed.
constexpr ColorValue kMagenta = colorFromRgb(255, 0, 255);
const PaletteSlots kGreys = PaletteSlots::defaults();
// In the order in which paletteFromEntries fills the slots: White, Light Gray, Dark Gray, Black.
const std::vector<ColorValue> kFourGreys = {0x00FFFFFF, 0x00C0C0C0, 0x00808080, 0x00000000};

// A plain literal converts to a view that ends at its first zero byte. Fixtures with zeros inside
// therefore pass a std::string with an explicit length.
std::vector<std::uint8_t> bytesOf(std::string_view text) { return {text.begin(), text.end()}; }

// An .act file: the colours, zeros to 768 bytes, and the trailer when count is given.
std::vector<std::uint8_t> actFile(const std::vector<ColorValue>& colors, int count = -1,
                                  unsigned transparent = 0xFFFF) {
    // 768 bytes are 256 entries of three bytes, so colors may hold at most 256 entries; more would
    // write past the end.
    std::vector<std::uint8_t> bytes(768, 0);
    for (std::size_t i = 0; i < colors.size(); ++i) {
        bytes[3 * i] = static_cast<std::uint8_t>(redOf(colors[i]));
        bytes[3 * i + 1] = static_cast<std::uint8_t>(greenOf(colors[i]));
        bytes[3 * i + 2] = static_cast<std::uint8_t>(blueOf(colors[i]));
    }
    // A negative count leaves the trailer off and the file at 768 bytes; otherwise it has 772.
    // Both numbers are stored high byte first: a count of 300 becomes the bytes 1 and 44. The
    // count is not checked against colors, which lets the bad-file cases store a wrong one.
    if (count >= 0) {
        bytes.push_back(static_cast<std::uint8_t>(count >> 8));
        bytes.push_back(static_cast<std::uint8_t>(count & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(transparent >> 8));
        bytes.push_back(static_cast<std::uint8_t>(transparent & 0xFF));
    }
    return bytes;
}

void appendLittle(std::vector<std::uint8_t>& bytes, std::uint32_t value, int size) {
    // Least significant byte first: 0x0300 with size 2 gives the bytes 0x00, 0x03. The size must
    // not exceed 4, since shifting a 32-bit value by 32 is undefined.
    for (int i = 0; i < size; ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// A RIFF PAL: an unrelated chunk of odd size first (padded), then the data chunk.
std::vector<std::uint8_t> riffFile(const std::vector<ColorValue>& colors) {
    std::vector<std::uint8_t> chunks = bytesOf("LIST");
    // The chunk declares 3 bytes but four follow, because RIFF pads odd chunks to an even length
    // without counting the pad byte. A reader that forgets the pad would look for the data chunk
    // one byte too early.
    appendLittle(chunks, 3, 4);
    chunks.insert(chunks.end(), {'a', 'b', 'c', 0});
    const auto data = bytesOf("data");
    chunks.insert(chunks.end(), data.begin(), data.end());
    // The chunk's size covers two 16-bit words, the second being the colour count, and four bytes
    // per colour: 20 for the four greys.
    appendLittle(chunks, static_cast<std::uint32_t>(4 + 4 * colors.size()), 4);
    appendLittle(chunks, 0x0300, 2);
    appendLittle(chunks, static_cast<std::uint32_t>(colors.size()), 2);
    for (const ColorValue color : colors) {
        // Each entry is red, green, blue and a fourth byte, written as 0.
        chunks.insert(chunks.end(), {static_cast<std::uint8_t>(redOf(color)),
                                     static_cast<std::uint8_t>(greenOf(color)),
                                     static_cast<std::uint8_t>(blueOf(color)), 0});
    }
    std::vector<std::uint8_t> bytes = bytesOf("RIFF");
    // The RIFF size counts what follows the size field, so it includes the four letters of the
    // form. For the four greys the chunks take 12 + 28 = 40 bytes, the size is 44 and the whole
    // file has 52.
    appendLittle(bytes, static_cast<std::uint32_t>(4 + chunks.size()), 4);
    const auto form = bytesOf("PAL ");
    bytes.insert(bytes.end(), form.begin(), form.end());
    bytes.insert(bytes.end(), chunks.begin(), chunks.end());
    return bytes;
}

struct ReadCase {
    std::string name;
    PaletteFormat format;
    std::vector<std::uint8_t> bytes;
    // The key is kept apart from the colours, so a key entry must be absent from the colour list.
    PaletteEntries expected;
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name; otherwise it
// would fall back to dumping the object's raw bytes.
void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.name; }

class ReadsEachFormat : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadsEachFormat, GivesTheColoursInFileOrderAndTheKey) {
    const ReadCase& c = GetParam();
    const auto read = readPaletteFile(c.format, c.bytes);
    // The reader returns either the entries or a message. The message is fetched only when the
    // assertion fails, so std::get does not throw on a good read.
    ASSERT_TRUE(std::holds_alternative<PaletteEntries>(read)) << std::get<std::string>(read);
    EXPECT_EQ(std::get<PaletteEntries>(read), c.expected);
}

// An entry named Transparent or key becomes the key wherever it stands and leaves the colours.
// With RGBA channels, an entry of alpha 0 is dropped before its name matters: the first one is
// called Transparent, yet the later magenta entry is the key and no second key is reported. Alpha
// 200 still counts as a colour. In the last .act case the trailer limits the table to 5 entries,
// and its index 1 takes magenta out from between White and Light Gray.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, ReadsEachFormat,
    ::testing::Values(
        ReadCase{"GplWithHeaderCommentsAndNames",
                 PaletteFormat::Gpl,
                 bytesOf("GIMP Palette\nName: Ship\nColumns: 4\n# the greys\n\n"
                         "255 255 255\tWhite\n192 192 192 Light\n  128 128 128\n0 0 0\tBlack\n"),
                 {kFourGreys, std::nullopt}},
        ReadCase{"GplCrLfWithKeyAnywhere",
                 PaletteFormat::Gpl,
                 bytesOf("GIMP Palette\r\nName: Ship\r\n255 0 255\tTransparent\r\n"
                         "255 255 255\tWhite\r\n192 192 192\r\n128 128 128\r\n0 0 0\r\n"),
                 {kFourGreys, kMagenta}},
        ReadCase{"GplRgbaSkipsTransparentEntries",
                 PaletteFormat::Gpl,
                 bytesOf("GIMP Palette\nChannels: RGBA\n#\n  0   0   0   0 Transparent\n"
                         "255 255 255 255 White\n192 192 192 255\n128 128 128 200\n"
                         "0 0 0 255\n255 0 255 255 key\n"),
                 {kFourGreys, kMagenta}},
        ReadCase{"JascText",
                 PaletteFormat::Pal,
                 bytesOf("JASC-PAL\r\n0100\r\n4\r\n255 255 255\r\n192 192 192\r\n128 128 128\r\n"
                         "0 0 0\r\n"),
                 {kFourGreys, std::nullopt}},
        ReadCase{
            "RiffBinary", PaletteFormat::Pal, riffFile(kFourGreys), {kFourGreys, std::nullopt}},
        ReadCase{"ActWithoutTrailerHasAll256",
                 PaletteFormat::Act,
                 actFile(kFourGreys),
                 {[] {
                      // Without a trailer nothing tells where the colours end, so the zeros that
                      // fill the table are read as 252 further blacks.
                      std::vector<ColorValue> colors = kFourGreys;
                      colors.resize(256, 0);
                      return colors;
                  }(),
                  std::nullopt}},
        ReadCase{"ActTrailerCountAndTransparentIndex",
                 PaletteFormat::Act,
                 actFile({0x00FFFFFF, kMagenta, 0x00C0C0C0, 0x00808080, 0}, 5, 1),
                 {kFourGreys, kMagenta}},
        ReadCase{"HexWithHashesCaseAndCrLf",
                 PaletteFormat::Hex,
                 bytesOf("ffffff\r\n#C0C0C0\r\n\r\n808080\r\n000000"),
                 {kFourGreys, std::nullopt}}));

struct BadCase {
    std::string name;
    PaletteFormat format;
    std::vector<std::uint8_t> bytes;
    // Compared as a whole, so any change to a reader's wording has to be made here too.
    std::string message;
};
void PrintTo(const BadCase& c, std::ostream* out) { *out << c.name; }

class RefusesBadFiles : public ::testing::TestWithParam<BadCase> {};

TEST_P(RefusesBadFiles, WithThePlaceAndWhatIsWrong) {
    const BadCase& c = GetParam();
    const auto read = readPaletteFile(c.format, c.bytes);
    // Has to stop the test when a bad file is accepted, since std::get would throw on the wrong
    // alternative.
    ASSERT_TRUE(std::holds_alternative<std::string>(read));
    EXPECT_EQ(std::get<std::string>(read), c.message);
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, RefusesBadFiles,
    ::testing::Values(
        BadCase{"Empty", PaletteFormat::Gpl, {}, "the file is empty"},
        BadCase{"Huge", PaletteFormat::Hex, std::vector<std::uint8_t>((1 << 20) + 1, '0'),
                "byte 1048576: a palette file is at most 1 MiB"},
        BadCase{"GplNoHeader", PaletteFormat::Gpl, bytesOf("255 255 255\n"),
                "line 1: not a GIMP palette: the first line must be 'GIMP Palette'"},
        BadCase{"GplNonNumber", PaletteFormat::Gpl, bytesOf("GIMP Palette\n255 25x 255 White\n"),
                "line 2: '25x' is not a number from 0 to 255"},
        BadCase{"GplOverRange", PaletteFormat::Gpl, bytesOf("GIMP Palette\r\n#\r\n256 0 0\r\n"),
                "line 3: '256' is not a number from 0 to 255"},
        BadCase{"GplCut", PaletteFormat::Gpl, bytesOf("GIMP Palette\n255 255"),
                "line 2: expected R G B, got 2 numbers"},
        BadCase{"GplRgbaMissingAlpha", PaletteFormat::Gpl,
                bytesOf("GIMP Palette\nChannels: RGBA\n1 2 3 Name\n"),
                "line 3: 'Name' is not a number from 0 to 255"},
        BadCase{"GplBadColumns", PaletteFormat::Gpl, bytesOf("GIMP Palette\nColumns: many\n"),
                "line 2: Columns takes a number from 0 to 256"},
        BadCase{"GplTwoKeys", PaletteFormat::Gpl,
                bytesOf("GIMP Palette\n1 2 3 key\n4 5 6 transparent\n"),
                "line 3: a second key entry (the first is on line 2)"},
        BadCase{"GplLongTokenCut", PaletteFormat::Gpl,
                bytesOf("GIMP Palette\n" + std::string(100, 'z') + "\n"),
                "line 2: 'zzzzzzzzzzzzzzzzzzzzzzzz...' is not a number from 0 to 255"},
        BadCase{"PalNeither", PaletteFormat::Pal, bytesOf("hello\n"),
                "byte 0: neither a JASC-PAL text nor a RIFF palette"},
        BadCase{"JascCutHeader", PaletteFormat::Pal, bytesOf("JASC-PAL\n0100\n"),
                "line 3: the file ends inside the JASC-PAL header"},
        BadCase{"JascVersion", PaletteFormat::Pal, bytesOf("JASC-PAL\n0200\n1\n0 0 0\n"),
                "line 2: the JASC-PAL version must be 0100, not '0200'"},
        BadCase{"JascCountNotANumber", PaletteFormat::Pal, bytesOf("JASC-PAL\n0100\nfour\n"),
                "line 3: the colour count 'four' is not a number from 0 to 65536"},
        BadCase{"JascFewerThanCounted", PaletteFormat::Pal,
                bytesOf("JASC-PAL\r\n0100\r\n4\r\n1 2 3\r\n4 5 6\r\n"),
                "line 6: the file ends after 2 of the 4 colours that line 3 announces"},
        BadCase{"JascMoreThanCounted", PaletteFormat::Pal,
                bytesOf("JASC-PAL\n0100\n1\n1 2 3\n4 5 6\n"),
                "line 5: more colours than the 1 that line 3 announces"},
        BadCase{"JascExtraNumber", PaletteFormat::Pal, bytesOf("JASC-PAL\n0100\n1\n1 2 3 4\n"),
                "line 4: expected R G B, got more: '4'"},
        BadCase{"RiffCutHeader", PaletteFormat::Pal, bytesOf("RIFF\x04"),
                "byte 5: the file ends inside the RIFF header"},
        BadCase{"RiffNotPalette", PaletteFormat::Pal,
                bytesOf(std::string("RIFF\x04\0\0\0WAVE", 12)),
                "byte 8: a RIFF file, but not of a palette"},
        BadCase{"RiffSizePastEnd", PaletteFormat::Pal,
                bytesOf(std::string("RIFF\xFF\0\0\0PAL ", 12)),
                "byte 4: the RIFF size says 263 bytes, the file has 12"},
        BadCase{"RiffChunkPastEnd", PaletteFormat::Pal,
                bytesOf(std::string("RIFF\x0C\0\0\0PAL data\x10\0\0\0", 20)),
                "byte 16: a chunk of 16 bytes runs past the end of the RIFF data"},
        BadCase{"RiffCountPastChunk", PaletteFormat::Pal,
                bytesOf(std::string("RIFF\x14\0\0\0PAL data\x08\0\0\0\0\x03\x02\0\0\0\0\0", 28)),
                "byte 22: 2 colours need 12 bytes, the data chunk holds 8"},
        BadCase{"RiffNoData", PaletteFormat::Pal,
                bytesOf(std::string("RIFF\x0C\0\0\0PAL LIST\0\0\0\0", 20)),
                "byte 20: the RIFF palette has no data chunk"},
        BadCase{"ActCut", PaletteFormat::Act, std::vector<std::uint8_t>(700, 0),
                "byte 700: the file ends after 700 of the 768 bytes of its colour table"},
        BadCase{"ActOddTrailer", PaletteFormat::Act, std::vector<std::uint8_t>(770, 0),
                "byte 768: 2 bytes follow the colour table; an .act file has 0 or 4 (its count "
                "and transparent index)"},
        BadCase{"ActCountTooLarge", PaletteFormat::Act, actFile(kFourGreys, 300),
                "byte 768: the colour count 300 is not 1 to 256"},
        BadCase{"ActTransparentBeyondCount", PaletteFormat::Act, actFile(kFourGreys, 4, 4),
                "byte 770: the transparent index 4 is not one of the 4 colours"},
        BadCase{"HexNotAColour", PaletteFormat::Hex, bytesOf("ffffff\nc0c0c\n"),
                "line 2: 'c0c0c' is not a colour RRGGBB"}));

TEST(PaletteFromEntries, TakesTheFirstFourAndRefusesFewer) {
    // One colour more than there are slots, and a key beside them, to show that the surplus is
    // accepted and the key passed through.
    const auto five =
        paletteFromEntries({{0x111111, 0x222222, 0x333333, 0x444444, 0x555555}, kMagenta});
    ASSERT_TRUE(std::holds_alternative<FilePalette>(five));
    const FilePalette& palette = std::get<FilePalette>(five);
    EXPECT_EQ(palette.palette, (PaletteSlots{0x111111, 0x222222, 0x333333, 0x444444}));
    EXPECT_EQ(palette.key, kMagenta);
    // Counts all the colours of the file, the unused fifth included, but not the key.
    EXPECT_EQ(palette.colors, 5u);

    // With fewer than four colours no slot is filled from a default; the result is a message
    // instead of a palette.
    const auto three = paletteFromEntries({{0x111111, 0x222222, 0x333333}, std::nullopt});
    ASSERT_TRUE(std::holds_alternative<std::string>(three));
    EXPECT_EQ(std::get<std::string>(three),
              "the file holds 3 colours; a palette needs four, White, Light Gray, Dark Gray and "
              "Black");
    const auto one = paletteFromEntries({{0x111111}, std::nullopt});
    // The 24 characters end with the semicolon, which pins the singular: "colours;" would not
    // match.
    EXPECT_EQ(std::get<std::string>(one).substr(0, 24), "the file holds 1 colour;");
}

TEST(PaletteFormatOf, NamesTheFormatByExtensionInAnyCase) {
    EXPECT_EQ(paletteFormatOf("a/ship.gpl"), PaletteFormat::Gpl);
    EXPECT_EQ(paletteFormatOf("SHIP.PAL"), PaletteFormat::Pal);
    EXPECT_EQ(paletteFormatOf("x.Act"), PaletteFormat::Act);
    EXPECT_EQ(paletteFormatOf("x.hex"), PaletteFormat::Hex);
    EXPECT_EQ(paletteFormatOf("x.png"), std::nullopt);
    // The extension needs a dot in the last part of the path. A bare "gpl" has none, and in
    // "dir.gpl/file" the dot belongs to the directory.
    EXPECT_EQ(paletteFormatOf("gpl"), std::nullopt);
    EXPECT_EQ(paletteFormatOf("dir.gpl/file"), std::nullopt);
    // Swatch pictures are recognised by a separate function: .png is no palette format above, yet
    // it is accepted here, in any case.
    EXPECT_TRUE(isSwatchPictureName("a/strip.PNG"));
    EXPECT_TRUE(isSwatchPictureName("strip.bmp"));
    EXPECT_FALSE(isSwatchPictureName("strip.gpl"));
    EXPECT_FALSE(isSwatchPictureName("png"));
}

TEST(WritePaletteFile, EachFormatReadsBackToTheSameSlotsAndKey) {
    // None of these are the default greys, so a writer that ignored its argument would fail. The
    // last colour has three different bytes, which reveals a reader and a writer that disagree on
    // the channel order.
    const PaletteSlots palette{0x00EEEEEE, 0x00AAAAAA, 0x00555555, 0x00010203};
    for (const PaletteFormat format :
         {PaletteFormat::Gpl, PaletteFormat::Pal, PaletteFormat::Act, PaletteFormat::Hex}) {
        for (const std::optional<ColorValue> key :
             {std::optional<ColorValue>{}, std::optional(kMagenta)}) {
            SCOPED_TRACE(static_cast<int>(format));
            const std::vector<std::uint8_t> written = writePaletteFile(format, palette, key);
            const auto read = readPaletteFile(format, written);
            ASSERT_TRUE(std::holds_alternative<PaletteEntries>(read))
                << std::get<std::string>(read);
            // Goes through the slots and not just the raw entries, so the order in which the
            // colours are written is checked as well.
            const auto slots = paletteFromEntries(std::get<PaletteEntries>(read));
            ASSERT_TRUE(std::holds_alternative<FilePalette>(slots));
            EXPECT_EQ(std::get<FilePalette>(slots).palette, palette);
            // .pal and .hex have no place for a key: it is the fifth colour, a colour unused.
            const bool keyKept = format == PaletteFormat::Gpl || format == PaletteFormat::Act;
            EXPECT_EQ(std::get<FilePalette>(slots).key, keyKept ? key : std::nullopt);
            // The condition reads as (no key, or key kept) ? 4 : 5. An .act file with a key does
            // store five colours, but the reader takes the key out again and four remain.
            EXPECT_EQ(std::get<FilePalette>(slots).colors, !key || keyKept ? 4u : 5u);
            // Written again from what was read, the file is the same bytes.
            if (keyKept || !key) {
                // Left out for .pal and .hex with a key: the key came back as an ordinary fifth
                // colour, so writing the slots again would give a file one colour shorter.
                EXPECT_EQ(writePaletteFile(format, std::get<FilePalette>(slots).palette,
                                           std::get<FilePalette>(slots).key),
                          written);
            }
        }
    }
}

TEST(WritePaletteFile, WritesTheDocumentedBytes) {
    // Compares as strings, so a failure shows readable text and not a list of byte values.
    const auto text = [](const std::vector<std::uint8_t>& bytes) {
        return std::string(bytes.begin(), bytes.end());
    };
    // Numbers are right-aligned to three columns, and the key comes last under the name that makes
    // the reader recognise it.
    EXPECT_EQ(text(writePaletteFile(PaletteFormat::Gpl, kGreys, kMagenta)),
              "GIMP Palette\nName: Grivane\nColumns: 0\n#\n255 255 255\tWhite\n"
              "192 192 192\tLight Gray\n128 128 128\tDark Gray\n  0   0   0\tBlack\n"
              "255   0 255\ttransparent\n");
    // The .pal text ends its lines with CR LF and does not align its numbers, unlike the .gpl
    // text. Leaving out the key argument writes the four slots alone.
    EXPECT_EQ(text(writePaletteFile(PaletteFormat::Pal, kGreys)),
              "JASC-PAL\r\n0100\r\n4\r\n255 255 255\r\n192 192 192\r\n128 128 128\r\n0 0 0\r\n");
    // The writer uses lower-case digits without a hash, although the reader also accepts upper
    // case and a leading hash.
    EXPECT_EQ(text(writePaletteFile(PaletteFormat::Hex, kGreys)),
              "ffffff\nc0c0c0\n808080\n000000\n");
    // The key is stored as the fifth colour, so the count is 5 and the transparent index 4, making
    // the trailer 0, 5, 0, 4.
    EXPECT_EQ(writePaletteFile(PaletteFormat::Act, kGreys, kMagenta),
              actFile({0x00FFFFFF, 0x00C0C0C0, 0x00808080, 0, kMagenta}, 5, 4));
}

TEST(PaletteFromSwatches, FirstDistinctColoursDownEachColumnFromTheLeft) {
    // Two rows: a swatch strip left to right, with an alpha-transparent gap and a repeat.
    PictureSurface stored(6, 2);
    // The final 0 is Black and has to count as a swatch; a colour value of zero does not mean an
    // empty pixel.
    const ColorValue row[] = {0x00FFFFFF, 0x00123456, 0x00C0C0C0, 0x00FFFFFF, 0x00808080, 0};
    for (int x = 0; x < 6; ++x) {
        stored.setPixel(x, 0, row[x]);
        stored.setPixel(x, 1, row[x]);
    }
    std::vector<std::uint8_t> alpha(12, 255);
    // There is one alpha value per pixel, row after row, so in a picture 6 wide the indexes 1 and
    // 7 are x = 1 in both rows.
    alpha[1] = alpha[7] = 0;  // the 123456 column is transparent
    // From the left: White is taken, the transparent column skipped, Light Gray taken, the second
    // White ignored as a repeat, then Dark Gray and Black follow.
    EXPECT_EQ(paletteFromSwatches(stored, alpha).colors, kFourGreys);

    // A vertical strip gives its swatches top to bottom.
    PictureSurface vertical(1, 4);
    for (int y = 0; y < 4; ++y) vertical.setPixel(0, y, kFourGreys[static_cast<std::size_t>(y)]);
    // An empty alpha list means that every pixel counts, as for a picture without transparency.
    EXPECT_EQ(paletteFromSwatches(vertical, {}).colors, kFourGreys);
}

}  // namespace
}  // namespace grivane
