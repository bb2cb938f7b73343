// Fuzzes the reverse reader and the table reader with arbitrary sprite data, and the sheet path
// with arbitrary sheets: nothing may crash, and what is read back must convert and read back to
// the same again.
#include "conversion/frame_table.h"
#include "conversion/header_text.h"
#include "conversion/output_form.h"
#include "conversion/plane_set.h"
#include "conversion/reverse_picture.h"
#include "conversion/sheet_table_reader.h"
#include "conversion/sprite_layouts.h"
#include "conversion/sprite_reader.h"
#include "conversion/sprite_sheet.h"
#include "conversion/sprite_text.h"

#include <cstdint>
#include <cstdlib>
#include <optional>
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
    // A table of any text is refused with a reason or lays its frames out in its cells.
    auto table = readTextTable(kind, data, sprites.size());
    if (auto* error = std::get_if<SpriteDataError>(&table)) {
        check(!error->reason.empty());
    } else if (const auto& found = std::get<std::optional<SheetTable>>(table)) {
        auto frames = framesInCells(kind, *found, sprites);
        if (auto* cells = std::get_if<std::vector<SpriteImage>>(&frames)) {
            check(cells->size() == found->entries.size());
        }
    }
    // Any data as the index of these sprites: refused, or each entry one of them.
    auto index = readBinIndex(kind, data, sprites);
    if (auto* read = std::get_if<SheetTable>(&index)) {
        for (const std::size_t entry : read->entries)
            check(entry == kNoSprite || entry < sprites.size());
    }
    // Every layout of them all stays within its cells.
    auto laid = layOutSprites(sprites, kind, palette, {0, 3});
    check(std::holds_alternative<PictureSurface>(laid));
}

// A sheet's frames in one of the windows' forms, with the frame table (the BIN index for BIN).
struct SheetData {
    std::vector<std::uint8_t> data;
    std::vector<std::uint8_t> index;
};

SheetData sheetData(const PictureSurface& sheet, const SheetGrid& grid, SpriteKind kind,
                    OutputFormat format, const PaletteSlots& palette) {
    const std::vector<SheetFrame> frames =
        convertSheet(sheet, frameCells(grid), kind, palette, "f");
    std::vector<HeaderFrame> parts;
    FrameTable table;
    std::vector<StoredFrame> stored;
    for (const SheetFrame& frame : frames) {
        parts.push_back({frame.name, frame.sprite.bytes});
        table.storedAs.push_back(frame.name);
        stored.push_back({frame.name, frame.sprite.bytes.size()});
    }
    table.frameWidth = grid.frame.width;
    table.frameHeight = grid.frame.height;
    const OutputForm& form = outputForm(format);
    return {
        framesData(form, kind, spriteGeometry(kind, grid.frame.width, grid.frame.height), parts,
                   "f", &table),
        format == OutputFormat::Bin ? binFrameIndex(table, stored) : std::vector<std::uint8_t>{}};
}

// A sheet drawn from the data: its frames converted with their table, read back through the
// table in rows and converted again give the same bytes.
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
    const SheetData written = sheetData(sheet, *grid, kind, format, palette);
    const std::vector<SpriteImage> sprites = readBack(kind, written.data);
    std::optional<SheetTable> table;
    if (format == OutputFormat::Bin) {
        auto read = readBinIndex(kind, written.index, sprites);
        check(std::holds_alternative<SheetTable>(read));
        table = std::get<SheetTable>(std::move(read));
    } else {
        auto read = readTextTable(kind, written.data, sprites.size());
        check(std::holds_alternative<std::optional<SheetTable>>(read));
        table = std::get<std::optional<SheetTable>>(std::move(read));
    }
    check(table.has_value());
    auto frames = framesInCells(kind, *table, sprites);
    check(std::holds_alternative<std::vector<SpriteImage>>(frames));
    auto laid =
        layOutSprites(std::get<std::vector<SpriteImage>>(frames), kind, palette, {0, columns});
    check(std::holds_alternative<PictureSurface>(laid));
    const PictureSurface& back = std::get<PictureSurface>(laid);
    check(back.width() == sheet.width() && back.height() == sheet.height());
    const SheetData again = sheetData(back, *grid, kind, format, palette);
    check(again.data == written.data && again.index == written.index);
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
