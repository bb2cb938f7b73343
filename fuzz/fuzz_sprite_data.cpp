// Fuzzes the reverse reader with arbitrary sprite data, and the sheet path with arbitrary sheets:
// nothing may crash, and what is read back must convert and read back to the same again.
#include "conversion/header_text.h"
#include "conversion/plane_set.h"
#include "conversion/reverse_picture.h"
#include "conversion/sprite_layouts.h"
#include "conversion/sprite_reader.h"
#include "conversion/sprite_sheet.h"
#include "conversion/sprite_text.h"

#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <variant>
#include <vector>

using namespace grivane;

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

constexpr SpriteKind kKinds[] = {SpriteKind::Genlib, SpriteKind::Graphlib,
                                 SpriteKind::GraphlibMasked};
constexpr OutputFormat kFormats[] = {OutputFormat::Bin, OutputFormat::Asm, OutputFormat::C};

// The windows' three forms, and with gnuOrHeader the tool's GNU as text (for ASM) or header (C).
std::vector<std::uint8_t> convert(SpriteKind kind, OutputFormat format, bool gnuOrHeader,
                                  const PictureSurface& picture, const PaletteSlots& palette) {
    const std::vector<std::uint8_t> bytes = spriteBytes(kind, picture, palette);
    if (format == OutputFormat::Bin) return bytes;
    std::string text;
    if (!gnuOrHeader) {
        text = spriteText(kind, picture, palette, format, "fuzz");
    } else {
        const SpriteGeometry geometry = spriteGeometry(kind, picture.width(), picture.height());
        text = format == OutputFormat::Asm
                   ? printSpriteText(kind, geometry, bytes, kGnuAsmDialect, "fuzz")
                   : headerText(kind, geometry, bytes, "fuzz");
    }
    return {text.begin(), text.end()};
}

std::vector<SpriteImage> readBack(SpriteKind kind, std::span<const std::uint8_t> data) {
    auto read = readSprites(kind, data);
    check(std::holds_alternative<std::vector<SpriteImage>>(read));
    return std::get<std::vector<SpriteImage>>(std::move(read));
}

// Any data: refused with a position inside it, or read into sprites that survive a trip
// through a picture and the conversion unchanged (the first few of them, to stay fast).
void fuzzReader(SpriteKind kind, OutputFormat format, bool gnuOrHeader,
                std::span<const std::uint8_t> data) {
    auto read = readSprites(kind, data);
    if (auto* error = std::get_if<SpriteDataError>(&read)) {
        check(!error->reason.empty());
        if (error->at.unit == DataPosition::Unit::Byte) check(error->at.value <= data.size());
        return;
    }
    const PaletteSlots palette = PaletteSlots::defaults();
    const auto& sprites = std::get<std::vector<SpriteImage>>(read);
    check(!sprites.empty());
    for (std::size_t i = 0; i < sprites.size() && i < 4; ++i) {
        const SpriteImage& sprite = sprites[i];
        check(sprite.width >= 1 && sprite.width <= kMaxPictureWidth);
        check(sprite.height >= 1 && sprite.height <= kMaxPictureHeight);
        // At the padded width: a header's own width would cut columns that may hold bits.
        auto laid = layOutSprites({sprite}, kind, palette, {sprite.width, 0});
        check(std::holds_alternative<PictureSurface>(laid));
        const auto again = readBack(
            kind, convert(kind, format, gnuOrHeader, std::get<PictureSurface>(laid), palette));
        check(again.size() == 1 && again[0].width == sprite.width &&
              again[0].height == sprite.height && again[0].levels == sprite.levels);
    }
    // Every layout of them all stays within its cells.
    auto laid = layOutSprites(sprites, kind, palette, {0, 3});
    check(std::holds_alternative<PictureSurface>(laid));
}

// A sheet drawn from the data: its frames converted, read back in rows and converted again
// give the same bytes.
void fuzzSheet(SpriteKind kind, OutputFormat format, std::span<const std::uint8_t> data) {
    if (data.size() < 4) return;
    const FrameSize frame{1 + data[0] % 40, 1 + data[1] % 20};
    const int columns = 1 + data[2] % 4;
    const int rows = 1 + data[3] % 3;
    data = data.subspan(4);
    const PaletteSlots palette = PaletteSlots::defaults();
    const ColorValue colors[] = {palette.white, palette.lightGray, palette.darkGray, palette.black,
                                 0x123456};
    PictureSurface sheet(frame.width * columns, frame.height * rows);
    std::size_t at = 0;
    for (int y = 0; y < sheet.height(); ++y) {
        for (int x = 0; x < sheet.width(); ++x) {
            const std::uint8_t pick = data.empty() ? 0 : data[at++ % data.size()];
            sheet.setPixel(x, y, colors[pick % 5]);
        }
    }
    const auto grid = sheetGrid(sheet.width(), sheet.height(), frame);
    check(grid.has_value());
    const auto joined =
        joinFrames(convertFrames(sheet, *grid, kind, format, palette, "f", false), format);
    auto laid = layOutSprites(readBack(kind, joined), kind, palette, {frame.width, columns});
    check(std::holds_alternative<PictureSurface>(laid));
    const PictureSurface& back = std::get<PictureSurface>(laid);
    check(back.width() == sheet.width() && back.height() == sheet.height());
    check(joinFrames(convertFrames(back, *grid, kind, format, palette, "f", false), format) ==
          joined);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // The first byte picks the path, the kind and the form the reading is checked in (its 0x40
    // bit the tool's own forms).
    const std::uint8_t choice = data[0];
    const SpriteKind kind = kKinds[choice % 3];
    const OutputFormat format = kFormats[choice / 3 % 3];
    const std::span<const std::uint8_t> rest(data + 1, size - 1);
    if (choice & 0x80) {
        fuzzSheet(kind, format, rest);
    } else {
        fuzzReader(kind, format, (choice & 0x40) != 0, rest);
    }
    return 0;
}
