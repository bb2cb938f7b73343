// The guarantee: data -> picture -> data gives the same bytes, for single sprites and sheets.
#include "conversion/header_text.h"
#include "conversion/output_form.h"
#include "conversion/plane_set.h"
#include "conversion/reverse_picture.h"
#include "conversion/sprite_layouts.h"
#include "conversion/sprite_reader.h"
#include "conversion/sprite_sheet.h"
#include "conversion/sprite_text.h"

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace grivane {
namespace {

// Checks that sprite data survives being turned into a picture and back, for each sprite kind in
// each output form. Random pictures are converted to data, read back as sprites and laid out as a
// picture, which must equal the original reduced to its slot colours. That picture is then
// converted again and must give the same bytes. The helpers convert and convertSheet produce the
// data, read and layOut bring it back, and slotColored works out the expected picture.
constexpr SpriteKind kKinds[] = {SpriteKind::Genlib, SpriteKind::Graphlib,
                                 SpriteKind::GraphlibMasked};
// Every form Grivane writes: the windows' three and the tool's GNU as text and C header.
enum class Form { Bin, Asm, C, GnuAsm, Header };
constexpr Form kForms[] = {Form::Bin, Form::Asm, Form::C, Form::GnuAsm, Form::Header};

// GnuAsm and Header would fall through to Bin, but both callers deal with those two forms before
// they ask for a format.
OutputFormat outputFormatOf(Form form) {
    return form == Form::Asm ? OutputFormat::Asm
           : form == Form::C ? OutputFormat::C
                             : OutputFormat::Bin;
}

std::vector<std::uint8_t> bytesOfText(const std::string& text) {
    return {text.begin(), text.end()};
}

// Asm and C are printed straight from the picture; GnuAsm and Header are printed from the finished
// bytes and the geometry, which is built from the unpadded width.
std::vector<std::uint8_t> convert(SpriteKind kind, Form form, const PictureSurface& picture,
                                  const PaletteSlots& palette) {
    const std::vector<std::uint8_t> bytes = spriteBytes(kind, picture, palette);
    const SpriteGeometry geometry = spriteGeometry(kind, picture.width(), picture.height());
    switch (form) {
        case Form::Bin:
            return bytes;
        case Form::Asm:
        case Form::C:
            return bytesOfText(spriteText(kind, picture, palette, outputFormatOf(form), "frame"));
        case Form::GnuAsm:
            return bytesOfText(printSpriteText(kind, geometry, bytes, kGnuAsmDialect, "frame"));
        case Form::Header:
            return bytesOfText(headerText(kind, geometry, bytes, "frame"));
    }
    return {};
}

// A sheet's frames in one output, as grivane-convert --frames writes them.
std::vector<std::uint8_t> convertSheet(const PictureSurface& sheet, const SheetGrid& grid,
                                       SpriteKind kind, Form form, const PaletteSlots& palette) {
    // Owns its name and data, since the frames it is filled from live only as long as the loop
    // below.
    struct FrameOutput {
        std::string name;
        std::vector<std::uint8_t> data;
    };
    std::vector<FrameOutput> frames;
    // Not a recursion: the overload that takes a list of cells does the conversion, and this
    // function only puts its frames into one output.
    for (const SheetFrame& frame : convertSheet(sheet, frameCells(grid), kind, palette, "frame")) {
        // GnuAsm and Header keep the raw bytes here because their text is made further down, once
        // all frames are known; Asm and C frames become text at once.
        frames.push_back(
            {frame.name,
             form == Form::Bin || form == Form::GnuAsm || form == Form::Header
                 ? frame.sprite.bytes
                 : formData(outputForm(outputFormatOf(form)), frame.sprite, frame.name)});
    }
    const SpriteGeometry geometry = spriteGeometry(kind, grid.frame.width, grid.frame.height);
    if (form == Form::Header) {
        std::vector<HeaderFrame> parts;
        for (const FrameOutput& frame : frames) parts.push_back({frame.name, frame.data});
        return bytesOfText(sheetHeaderText(kind, geometry, parts, "frame"));
    }
    if (form == Form::GnuAsm) {
        std::string text;
        for (const FrameOutput& frame : frames) {
            // A newline goes before every sprite but the first, so a single frame gets no leading
            // line.
            if (!text.empty()) text += '\n';
            text += printSpriteText(kind, geometry, frame.data, kGnuAsmDialect, frame.name);
        }
        return bytesOfText(text);
    }
    std::vector<std::uint8_t> joined;
    // The writer passes its output on in parts, which the lambda appends; joined is captured by
    // reference and so must be declared before the writer.
    FramesWriter writer(outputForm(outputFormatOf(form)),
                        [&joined](std::span<const std::uint8_t> part) {
                            joined.insert(joined.end(), part.begin(), part.end());
                        });
    for (const FrameOutput& frame : frames) writer.addData(frame.data);
    return joined;
}

// Four different colours, none of them -1 (the colour outside a picture).
PaletteSlots randomPalette(std::mt19937& random) {
    // The upper limit also keeps the slots apart from 0x01000000 and 0x02000000, which
    // randomPicture uses as colours of no slot.
    std::uniform_int_distribution<ColorValue> color(0, 0xFFFFFF);
    for (;;) {
        // Braces evaluate the four draws from left to right, so a seed gives the same palette
        // everywhere the distribution does.
        const PaletteSlots palette{color(random), color(random), color(random), color(random)};
        // Draws again until the palette can be reversed. The masked kind is asked about, yet the
        // palette is then used for all three kinds.
        if (!reversePaletteProblem(SpriteKind::GraphlibMasked, palette, kNoColor)) return palette;
    }
}

// Mostly the palette's colours, with two colours of no slot.
PictureSurface randomPicture(std::mt19937& random, int width, int height,
                             const PaletteSlots& palette) {
    const ColorValue colors[] = {palette.white, palette.lightGray, palette.darkGray,
                                 palette.black, 0x01000000,        0x02000000};
    // Four of the six entries are slots, so about a third of the pixels match none.
    std::uniform_int_distribution<int> pick(0, 5);
    PictureSurface picture(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) picture.setPixel(x, y, colors[pick(random)]);
    }
    return picture;
}

// P with every pixel replaced by its slot colour, at the given width: no slot, and the columns
// beyond P, give White in the plain kinds and no colour (transparent) in the masked kind.
PictureSurface slotColored(const PictureSurface& picture, SpriteKind kind,
                           const PaletteSlots& palette, int width) {
    // Indexed by dark * 2 + light: a pixel with only the dark bit set takes levels[2], the dark
    // grey slot.
    const ColorValue levels[] = {palette.white, palette.lightGray, palette.darkGray, palette.black};
    PictureSurface expected(width, picture.height());
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < width; ++x) {
            const PlaneBits bits = classify(picture.Point(x, y), palette, planeSetFor(kind));
            const bool transparent = kind == SpriteKind::GraphlibMasked && !bits.mask;
            expected.setPixel(x, y, transparent ? kNoColor : levels[bits.dark * 2 + bits.light]);
        }
    }
    return expected;
}

std::vector<SpriteImage> read(SpriteKind kind, const std::vector<std::uint8_t>& data) {
    auto read = readSprites(kind, data);
    // The failure is recorded without ending the test; the empty list returned then trips the
    // caller's fatal check on the number of sprites.
    if (auto* error = std::get_if<SpriteDataError>(&read)) {
        ADD_FAILURE() << describe(*error);
        return {};
    }
    return std::get<std::vector<SpriteImage>>(read);
}

PictureSurface layOut(const std::vector<SpriteImage>& sprites, SpriteKind kind,
                      const PaletteSlots& palette, SpriteLayout layout) {
    auto laid = layOutSprites(sprites, kind, palette, layout);
    if (auto* error = std::get_if<std::string>(&laid)) {
        ADD_FAILURE() << *error;
        return {};
    }
    return std::get<PictureSurface>(laid);
}

TEST(RoundTrip, RandomPicturesOfEverySizeKindAndPalette) {
    // The fixed seed makes every size, palette and picture repeatable.
    std::mt19937 random(20261220);
    // Every size class: one pixel, whole groups, one past a group, the largest.
    const std::pair<int, int> sizes[] = {{1, 1},   {8, 1},     {9, 3},    {16, 2},
                                         {17, 5},  {20, 2},    {63, 64},  {64, 7},
                                         {233, 1}, {239, 128}, {240, 128}};
    for (const auto& [width, height] : sizes) {
        const PaletteSlots palette = randomPalette(random);
        const PictureSurface picture = randomPicture(random, width, height, palette);
        for (const SpriteKind kind : kKinds) {
            for (const Form format : kForms) {
                SCOPED_TRACE(testing::Message()
                             << width << "x" << height << " kind " << static_cast<int>(kind)
                             << " format " << static_cast<int>(format));
                const auto data = convert(kind, format, picture, palette);
                const auto sprites = read(kind, data);
                ASSERT_EQ(sprites.size(), 1u);

                // Giving the picture's width cuts off the padding: a picture 20 wide is stored as
                // 24 columns in an 8-pixel group kind and as 32 in a 16-pixel one, but comes back
                // as 20.
                const PictureSurface cut = layOut(sprites, kind, palette, {width, 0});
                EXPECT_EQ(cut, slotColored(picture, kind, palette, width));
                // The bytes must match although the pixels may not: a colour of no slot has become
                // White or no colour, and each of these gives the same bits as the colour it
                // replaced.
                EXPECT_EQ(convert(kind, format, cut, palette), data);

                // The header records the picture's width; the other forms only the padded one.
                const int padded =
                    format == Form::Header ? width : paddedWidth(width, groupSize(kind));
                // The default layout keeps the width that the data itself tells, so the padding
                // shows up as extra columns.
                const PictureSurface whole = layOut(sprites, kind, palette, {});
                EXPECT_EQ(whole, slotColored(picture, kind, palette, padded));
                // Those extra columns must convert to the same padding again. The header form
                // passes only because its width was not padded; a wider picture would change the
                // width it records.
                EXPECT_EQ(convert(kind, format, whole, palette), data);
            }
        }
    }
}

TEST(RoundTrip, SheetsCutIntoFramesComeBackWithColumns) {
    std::mt19937 random(77);
    struct Sheet {
        FrameSize frame;
        int columns;
        int rows;
    };
    // Frames that fill whole groups in every kind, that need padding in every kind (10 and 1
    // wide), and 24 wide, which fills three groups of 8 but not two of 16. One sheet is a single
    // row and one a single column.
    const Sheet sheets[] = {{{16, 16}, 8, 8}, {{10, 3}, 3, 2}, {{1, 1}, 5, 1}, {{24, 5}, 1, 4}};
    for (const Sheet& s : sheets) {
        const PaletteSlots palette = randomPalette(random);
        // The sheet is an exact multiple of the frame, so the grid must find every frame, 64 for
        // the first sheet.
        const PictureSurface sheet =
            randomPicture(random, s.frame.width * s.columns, s.frame.height * s.rows, palette);
        const auto grid = sheetGrid(sheet.width(), sheet.height(), s.frame);
        ASSERT_TRUE(grid.has_value());
        ASSERT_EQ(grid->count(), s.columns * s.rows);
        for (const SpriteKind kind : kKinds) {
            for (const Form format : kForms) {
                SCOPED_TRACE(testing::Message()
                             << s.frame.width << "x" << s.frame.height << " kind "
                             << static_cast<int>(kind) << " form " << static_cast<int>(format));
                const auto data = convertSheet(sheet, *grid, kind, format, palette);
                const auto sprites = read(kind, data);
                ASSERT_EQ(sprites.size(), static_cast<std::size_t>(grid->count()));
                // The data does not tell how the frames were arranged, so the columns are given
                // here. The frame width is needed too: three frames of 10 stored 16 wide would
                // otherwise make a sheet of 48 columns and not 30.
                const PictureSurface back =
                    layOut(sprites, kind, palette, {s.frame.width, s.columns});
                EXPECT_EQ(back, slotColored(sheet, kind, palette, sheet.width()));
                // The grid of the original sheet can be used again because the picture laid out
                // has the same size.
                EXPECT_EQ(convertSheet(back, *grid, kind, format, palette), data);
            }
        }
    }
}

}  // namespace
}  // namespace grivane
