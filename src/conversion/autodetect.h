// Colour autodetection: the palette slots filled from the colours found in a picture.
#pragma once

#include "conversion/palette_slots.h"
#include "conversion/picture_surface.h"

#include <cstdint>
#include <span>

namespace grivane {

// Not named "slots": Qt defines that word as a macro in every file that includes its headers.
struct AutodetectResult {
    PaletteSlots palette;
    int distinctColors = 0;  // 1, 2, 3, or 4 meaning four or more
    int pictureColors = 0;   // every distinct colour the scan saw; only four reach the slots
};

// The scan runs column by column from the top-left pixel; see the .cpp for its rules. The
// picture must not be empty.
AutodetectResult autodetectPalette(const PictureSurface& picture);

// The palette of the nearest-colour matching: the four most frequent colours among the pixels
// of alpha >= 128 (equal counts taken by ColorValue, larger first), then ordered as the scan
// orders its slots, the largest ColorValue becoming White. stored and alpha are as
// matchNearest takes them. With fewer than four such colours the last one fills the slots left.
AutodetectResult autodetectByFrequency(const PictureSurface& stored,
                                       std::span<const std::uint8_t> alpha);

}  // namespace grivane
