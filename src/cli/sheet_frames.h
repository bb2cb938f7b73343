// The one pass over a sheet's frames: each converted, cropped, looked at and handed on as it
// comes, a small record of it all that is kept.
#pragma once

#include "cli/job_description.h"
#include "cli/job_picture.h"
#include "conversion/coverage_report.h"
#include "conversion/frame_table.h"
#include "conversion/preview.h"
#include "conversion/sprite_layouts.h"
#include "conversion/sprite_sheet.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace grivane {

// A sprite the sheet keeps, a frame or with --mirror a frame's mirror image, as a record: its
// bytes are not held but converted again from the sheet (SheetSource) when they are needed.
struct Piece {
    // What was converted, where it lies in the sheet: the frame's cell or, under --crop, the part
    // of it that draws (of the mirror image, for a mirror).
    FrameCell cell;
    std::string name;  // NAME_k, or NAME_k_mirror
    bool mirror = false;
    FrameOffset offset;      // where the sprite lies in its cell (not 0, 0 only under --crop)
    std::size_t size = 0;    // of its BIN bytes
    std::uint64_t hash = 0;  // of its BIN bytes
    // --dedupe: the index among the kept pieces of the first with the same bytes and offset;
    // its own when it is the first.
    std::size_t first = 0;
};

// The sheet and how each piece of it is converted: a frame where it lies, a mirror image from
// its cell turned, so that no mirrored sheet is held.
class SheetSource {
public:
    SheetSource(const ConvertJob& job, const JobPicture& picture, const SheetGrid& grid)
        : job_(job), picture_(picture), grid_(grid) {}

    Sprite convert(const FrameCell& cell, bool mirror) const;
    Sprite convert(const Piece& piece) const { return convert(piece.cell, piece.mirror); }
    // The geometry a piece's text is printed in: its own under --crop, else the sheet's frames'.
    SpriteGeometry geometryOf(const Sprite& sprite) const;

    const ConvertJob& job() const { return job_; }
    const JobPicture& picture() const { return picture_; }
    const SheetGrid& grid() const { return grid_; }

private:
    const ConvertJob& job_;
    const JobPicture& picture_;
    const SheetGrid& grid_;
};

// What the pass leaves: the kept pieces, the frames before the mirrors, and what the sheet's
// report and preview need.
struct SheetPass {
    std::vector<Piece> kept;
    std::size_t keptFrames = 0;  // of them, frames rather than mirrors
    PaletteCoverage coverage;    // of the sheet as drawn, before any frame is cropped
    std::size_t cropped = 0;     // the BIN bytes --crop saved
    // With a preview asked for: the frames' sprites decoded in their places; nothing when one
    // could not be decoded.
    std::optional<PreviewImage> preview;
};

// Called with each kept piece the job stores (every one, but for --dedupe's repeats) and its
// sprite, as soon as it is converted.
using StorePiece = std::function<void(const Piece& piece, const Sprite& sprite)>;

// Every frame converted once, then with --mirror every frame's mirror image, each counted on
// the job's meter; repeats found when any of the job's forms asks for --dedupe.
SheetPass convertPieces(const SheetSource& source, bool withPreview, const StorePiece& store);

// Whether a piece is stored under its own name by a form of this --dedupe.
inline bool storedBy(bool dedupe, const Piece& piece, std::size_t index) {
    return !dedupe || piece.first == index;
}

}  // namespace grivane
