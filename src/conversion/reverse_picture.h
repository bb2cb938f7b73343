// Sprites read back from their data, laid out as one picture in the palette's colours.
#pragma once

#include "conversion/palette_slots.h"
#include "conversion/picture_surface.h"
#include "conversion/sprite_kind.h"
#include "conversion/sprite_reader.h"
#include "conversion/work_meter.h"

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace grivane {

// Why pictures in this palette could not convert back to the same data, or nothing: a level
// must have a colour of its own, and in the masked kind transparent pixels, which load as
// transparentLoadsAs, must not match a slot either.
std::optional<std::string> reversePaletteProblem(SpriteKind kind, const PaletteSlots& palette,
                                                 ColorValue transparentLoadsAs);

struct SpriteLayout {
    int width = 0;    // each sprite cut to this width; 0 keeps the padded width
    int columns = 0;  // sprites in rows of this many, left to right; 0 puts all in one row
};

// The sprites in cells of the largest sprite's size, row by row from the top left. Levels 0 to
// 3 take the White to Black slot colours; transparent pixels, and cells or parts of cells no
// sprite covers, are kNoColor in the masked kind and the White slot colour in the others. A
// width must lie in the last group of every sprite (above the padded width less one group).
std::variant<PictureSurface, std::string> layOutSprites(const std::vector<SpriteImage>& sprites,
                                                        SpriteKind kind,
                                                        const PaletteSlots& palette,
                                                        SpriteLayout layout,
                                                        WorkMeter* meter = nullptr);

}  // namespace grivane
