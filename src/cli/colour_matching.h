// grivane-convert's colour matching beyond the windows' exact one: the nearest-colour pass, the
// words it and the autodetection refusals use, and the changes picture.
#pragma once

#include "conversion/palette_slots.h"
#include "conversion/picture_surface.h"
#include "conversion/sprite_kind.h"
#include "picture/picture_loader.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace grivane {

// A loaded picture's colours as the file stores them, with one alpha a pixel, row by row.
struct StoredPicture {
    PictureSurface colors;
    std::vector<std::uint8_t> alpha;
};
StoredPicture storedPicture(const RgbaPixels& pixels);

// -v's line after --nearest: " N pixels moved to the nearest palette colour".
std::string movedPixelsText(int moved);

// -a on a picture of more than four colours: "N colours found; autodetection needs exactly
// four; give the palette with -p, or add --nearest".
std::string tooManyColoursReason(int colours);

// The sprite of the converted picture as --preview shows it, cropped to the picture, with every
// pixel whose flag is set in red, as PNG bytes; nothing when it cannot be made.
std::optional<std::vector<std::uint8_t>> changesPng(SpriteKind kind,
                                                    const PictureSurface& converted,
                                                    const PaletteSlots& palette,
                                                    const std::vector<bool>& flags);

}  // namespace grivane
