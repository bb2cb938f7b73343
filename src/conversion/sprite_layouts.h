// The three sprite layouts: a picture and a palette to the BIN bytes, walked once; the ASM and C
// texts are printed from those bytes (conversion/sprite_text.h).
#pragma once

#include "conversion/coverage_report.h"
#include "conversion/palette_slots.h"
#include "conversion/picture_surface.h"
#include "conversion/plane_kernels.h"
#include "conversion/sprite_kind.h"

#include <cstdint>
#include <vector>

namespace grivane {

// Every byte and character of these layouts is described in docs/formats.md. The picture must
// lie within kMaxPictureWidth x kMaxPictureHeight, so that the header counts fit one byte.
// Text lines end in CR LF; the sprite name is used verbatim.

struct SpriteGeometry {
    int width = 0;         // the picture's own width in pixels
    int height = 0;        // rows
    int paddedWidth = 0;   // the width rounded up to whole groups (16 Genlib, 8 Graphlib)
    int groupsPerRow = 0;  // words (Genlib) or bytes (Graphlib) per row and plane

    bool operator==(const SpriteGeometry&) const = default;
};

SpriteGeometry spriteGeometry(SpriteKind kind, int width, int height);

// One conversion's result: the BIN file's bytes, the geometry they were laid out in, and how the
// picture's pixels fell on the palette.
struct Sprite {
    SpriteKind kind = SpriteKind::Graphlib;
    SpriteGeometry geometry;
    std::vector<std::uint8_t> bytes;
    PaletteCoverage coverage;
};

// The single walk of a layout: the planes go straight into the BIN bytes. Every path gives the
// same sprite; the default is the fastest this processor runs.
Sprite buildSprite(SpriteKind kind, const PictureView& picture, const PaletteSlots& palette,
                   PlanePath path = fastestPlanePath());

// The BIN bytes of a kind (the text printed from them is spriteText, conversion/sprite_text.h).
std::vector<std::uint8_t> spriteBytes(SpriteKind kind, const PictureSurface& picture,
                                      const PaletteSlots& palette);

}  // namespace grivane
