// Sprite sheets: a picture cut into frames of one size, each converted as a picture of its own.
#pragma once

#include "conversion/palette_slots.h"
#include "conversion/picture_surface.h"
#include "conversion/sprite_kind.h"

#include <cstdint>
#include <optional>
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

// Frame index of the grid as a picture of its own; into a surface of the frame's size, so that
// a loop over all frames allocates once.
void cutFrame(const PictureSurface& sheet, const SheetGrid& grid, int index, PictureSurface& frame);

// True when the sprite of the picture would draw nothing: every mask bit 0 in the masked kind,
// every plane bit 0 (all White or of no slot) in the others.
bool drawsNothing(SpriteKind kind, const PictureSurface& picture, const PaletteSlots& palette);

// One frame's sprite file or text.
struct FrameOutput {
    int index = 0;
    std::string name;  // NAME_k
    std::vector<std::uint8_t> data;
};

// Every frame of the sheet converted alone, frame k named baseName_k; frames that draw nothing
// are left out with skipEmpty, and the others keep their numbers.
std::vector<FrameOutput> convertFrames(const PictureSurface& sheet, const SheetGrid& grid,
                                       SpriteKind kind, OutputFormat format,
                                       const PaletteSlots& palette, std::string_view baseName,
                                       bool skipEmpty);

// The frames in one file: BIN sprite files back to back, each whole with its headers; texts
// one after another with one empty line (CR LF) between them.
std::vector<std::uint8_t> joinFrames(const std::vector<FrameOutput>& frames, OutputFormat format);

}  // namespace grivane
