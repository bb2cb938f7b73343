// grivane-convert's colour matching beyond the windows' exact one: the nearest-colour pass, the
// words it and the autodetection refusals use.
#pragma once

#include "conversion/palette_coverage.h"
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

// The words after "warning: " for the pixels the exact matching found in no slot, or nothing
// when there is nothing to say: the plain kinds warn of any such pixel ("N pixels match no
// palette colour and become White (the first at X,Y is RRGGBB)"); the masked kind only of such
// pixels of two or more colours, one colour alone being the usual key for transparency. With a
// key given, the masked kind's strays are warned of as the plain kinds' ("... and become
// transparent (...)"), whatever their colours.
std::optional<std::string> unmatchedWarning(SpriteKind kind, const PaletteCoverage& coverage,
                                            bool keyGiven = false);

// -v's line after --nearest: " N pixels moved to the nearest palette colour".
std::string movedPixelsText(int moved);

// -a on a picture of more than four colours: "N colours found; autodetection needs exactly
// four; give the palette with -p, or add --nearest".
std::string tooManyColorsReason(int colors);

// -a on a masked picture of more than four colours without --key: "N colours found; for a masked
// sprite name the transparent one with --key RRGGBB (the border is mostly RRGGBB)".
std::string keyNeededReason(int colors, ColorValue likelyKey);

}  // namespace grivane
