// Sprite sheets: a picture cut into frames of one size, each converted in place as a picture of
// its own.
#pragma once

#include "conversion/coverage_report.h"
#include "conversion/palette_slots.h"
#include "conversion/picture_surface.h"
#include "conversion/sprite_kind.h"
#include "conversion/sprite_layouts.h"

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace grivane {

// The largest sheet; each frame still lies within kMaxPictureWidth x kMaxPictureHeight.
inline constexpr int kMaxSheetWidth = 4096;
inline constexpr int kMaxSheetHeight = 4096;

struct FrameSize {
    int width = 0;
    int height = 0;
    bool operator==(const FrameSize&) const = default;
};

// Frames are numbered from 0, row by row from the top left.
struct SheetGrid {
    FrameSize frame;
    int columns = 0;
    int rows = 0;
    int count() const { return columns * rows; }
};

// The grid of a sheet of the given size, or why there is none ("the sheet is 20x16 pixels, not
// a whole number of 16x16 frames"). The frame size must lie within 1 x 1 and the picture limit.
std::optional<SheetGrid> sheetGrid(int sheetWidth, int sheetHeight, FrameSize frame,
                                   std::string* reason = nullptr);

// Where one frame lies: its number and its cell of the sheet. What is done to a frame before it
// is converted is said here, so that it travels with the frame through the sheet path.
struct FrameCell {
    int index = 0;  // frames are numbered from 0, row by row from the top left
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool operator==(const FrameCell&) const = default;
};

// Every cell of the grid, in frame order.
std::vector<FrameCell> frameCells(const SheetGrid& grid);

// The frame's pixels in place in the sheet; the cell must lie within it.
PictureView frameView(const PictureSurface& sheet, const FrameCell& cell);

// True when the sprite draws nothing: no mask bit in the masked kind, no plane bit (all White
// or of no slot) in the others. A pixel counts for the first slot it equals, Black, Light Gray
// and Dark Gray before White, so the coverage tells it.
bool drawsNothing(SpriteKind kind, const PaletteCoverage& coverage);

// Frame `index` of the grid mirrored left to right (--mirror), as a picture of the frame's size:
// the mirror image is taken of the picture, so that a sprite's padding stays on the right.
PictureSurface mirroredCell(const PictureSurface& sheet, const SheetGrid& grid, int index);

// One frame converted: where it lies, its name (NAME_k) and its sprite.
struct SheetFrame {
    FrameCell cell;
    std::string name;
    Sprite sprite;
};

// The part of the frame's cell that its sprite draws (--crop): the bounding box of the pixels of
// mask 1 in the masked kind, of a level other than White in the others (a colour of no slot is
// White there). Nothing when it draws nothing.
std::optional<FrameCell> drawnPart(const SheetFrame& frame);

// The sheet path: each cell's pixels converted where they lie in the sheet, in the order of the
// cells, frame k named baseName_k, and each frame handed to take as soon as it is built.
void convertSheet(const PictureSurface& sheet, std::span<const FrameCell> cells, SpriteKind kind,
                  const PaletteSlots& palette, std::string_view baseName,
                  const std::function<void(SheetFrame&&)>& take);

// The same, every frame kept.
std::vector<SheetFrame> convertSheet(const PictureSurface& sheet, std::span<const FrameCell> cells,
                                     SpriteKind kind, const PaletteSlots& palette,
                                     std::string_view baseName);

}  // namespace grivane
