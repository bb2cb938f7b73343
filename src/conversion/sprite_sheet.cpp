// A sheet's grid, its frames' cells, and each frame converted where it lies.
#include "conversion/sprite_sheet.h"

#include "conversion/preview.h"

#include <algorithm>
#include <string>

namespace grivane {

namespace {

std::string sizeText(int width, int height) {
    return std::to_string(width) + "x" + std::to_string(height);
}

}  // namespace

// The reason is written only on refusal, so a caller's string keeps its old text when a grid is
// returned. A 64x32 sheet with 16x16 frames gives 4 columns and 2 rows.
std::optional<SheetGrid> sheetGrid(int sheetWidth, int sheetHeight, FrameSize frame,
                                   std::string* reason) {
    auto refuse = [&](std::string words) -> std::optional<SheetGrid> {
        if (reason) *reason = std::move(words);
        return std::nullopt;
    };
    // The frame size has to be checked first, because a width or height of 0 would make the
    // remainders below divide by zero.
    if (frame.width < 1 || frame.height < 1 || frame.width > kMaxPictureWidth ||
        frame.height > kMaxPictureHeight) {
        return refuse("frames of " + sizeText(frame.width, frame.height) +
                      " pixels are outside 1x1 to " +
                      sizeText(kMaxPictureWidth, kMaxPictureHeight));
    }
    // An empty sheet needs its own test: 0 % 16 is 0, so the remainder alone would let it through
    // as a grid of no frames.
    if (sheetWidth < 1 || sheetHeight < 1 || sheetWidth % frame.width != 0 ||
        sheetHeight % frame.height != 0) {
        return refuse("the sheet is " + sizeText(sheetWidth, sheetHeight) +
                      " pixels, not a whole number of " + sizeText(frame.width, frame.height) +
                      " frames");
    }
    return SheetGrid{frame, sheetWidth / frame.width, sheetHeight / frame.height};
}

std::vector<FrameCell> frameCells(const SheetGrid& grid) {
    std::vector<FrameCell> cells;
    cells.reserve(static_cast<std::size_t>(grid.count()));
    for (int index = 0; index < grid.count(); ++index) {
        // The remainder picks the column and the quotient the row: with 4 columns of 16x16 frames,
        // index 6 is column 2 of row 1, so left is 32 and top is 16.
        cells.push_back({index, index % grid.columns * grid.frame.width,
                         index / grid.columns * grid.frame.height, grid.frame.width,
                         grid.frame.height});
    }
    return cells;
}

PictureView frameView(const PictureSurface& sheet, const FrameCell& cell) {
    return PictureView(sheet).part(cell.left, cell.top, cell.width, cell.height);
}

bool drawsNothing(SpriteKind kind, const PaletteCoverage& coverage) {
    const int drawn = coverage.black + coverage.lightGray + coverage.darkGray;
    // White counts as drawn in the masked kind because its pixels still set mask bits; in the
    // other kinds White sets no plane bit.
    return kind == SpriteKind::GraphlibMasked ? drawn + coverage.white == 0 : drawn == 0;
}

// The index is not checked here, so it must lie from 0 to grid.count() - 1.
PictureSurface mirroredCell(const PictureSurface& sheet, const SheetGrid& grid, int index) {
    const FrameSize frame = grid.frame;
    const int left = index % grid.columns * frame.width;
    const int top = index / grid.columns * frame.height;
    PictureSurface mirrored(frame.width, frame.height);
    for (int y = 0; y < frame.height; ++y) {
        const std::span<const ColorValue> row = sheet.row(top + y);
        for (int x = 0; x < frame.width; ++x) {
            mirrored.setPixel(frame.width - 1 - x, y, row[static_cast<std::size_t>(left + x)]);
        }
    }
    return mirrored;
}

// The box is measured on the decoded sprite rather than on the sheet's colours, then moved back
// into sheet coordinates.
std::optional<FrameCell> drawnPart(const SheetFrame& frame) {
    const std::optional<PreviewImage> decoded = decodeSprite(frame.sprite.kind, frame.sprite.bytes);
    if (!decoded) return std::nullopt;
    const bool masked = frame.sprite.kind == SpriteKind::GraphlibMasked;
    const FrameCell& cell = frame.cell;
    // The box starts inside out, so the first drawn pixel sets all four edges, and right is still
    // -1 if there was none.
    int left = cell.width, right = -1, top = cell.height, bottom = -1;
    // Rows are stepped by the decoded width but only the cell's own columns are scanned, so
    // padding cannot widen the box.
    for (int y = 0; y < cell.height; ++y) {
        for (int x = 0; x < cell.width; ++x) {
            const std::uint32_t pixel =
                decoded->pixels[static_cast<std::size_t>(y) *
                                    static_cast<std::size_t>(decoded->width) +
                                static_cast<std::size_t>(x)];
            if (masked ? pixel >> 24 == 0 : pixel == 0xFFFFFFFFu) continue;
            left = std::min(left, x), right = std::max(right, x);
            top = std::min(top, y), bottom = std::max(bottom, y);
        }
    }
    if (right < 0) return std::nullopt;
    // Both edges are inclusive, hence the + 1: columns 3 to 9 of a cell at left 16 give left 19
    // and width 7.
    return FrameCell{cell.index, cell.left + left, cell.top + top, right - left + 1,
                     bottom - top + 1};
}

void convertSheet(const PictureSurface& sheet, std::span<const FrameCell> cells, SpriteKind kind,
                  const PaletteSlots& palette, std::string_view baseName,
                  const std::function<void(SheetFrame&&)>& take) {
    const std::string prefix = std::string(baseName) + "_";
    for (const FrameCell& cell : cells) {
        // The name uses the cell's own index, not its place in the span, so a selection of cells
        // keeps its sheet numbering.
        take({cell, prefix + std::to_string(cell.index),
              buildSprite(kind, frameView(sheet, cell), palette)});
    }
}

std::vector<SheetFrame> convertSheet(const PictureSurface& sheet, std::span<const FrameCell> cells,
                                     SpriteKind kind, const PaletteSlots& palette,
                                     std::string_view baseName) {
    std::vector<SheetFrame> frames;
    frames.reserve(cells.size());
    convertSheet(sheet, cells, kind, palette, baseName,
                 [&frames](SheetFrame&& frame) { frames.push_back(std::move(frame)); });
    return frames;
}

}  // namespace grivane
