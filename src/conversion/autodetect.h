// Colour autodetection: the palette slots filled from the colours found in a picture.
#pragma once

#include "conversion/palette_slots.h"
#include "conversion/picture_surface.h"

namespace grivane {

// Not named "slots": Qt defines that word as a macro in every file that includes its headers.
struct AutodetectResult {
    PaletteSlots palette;
    int distinctColors = 0;  // 1, 2, 3, or 4 meaning four or more
};

// The scan runs column by column from the top-left pixel; see the .cpp for its rules. The
// picture must not be empty.
AutodetectResult autodetectPalette(const PictureSurface& picture);

}  // namespace grivane
