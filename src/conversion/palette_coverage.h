// The coverage report of a picture on its own, without building a sprite.
#pragma once

#include "conversion/coverage_report.h"
#include "conversion/palette_slots.h"
#include "conversion/picture_surface.h"

namespace grivane {

// The report for a picture and a palette, without building a sprite (the encoders produce the
// same report while they build one).
PaletteCoverage paletteCoverage(const PictureSurface& picture, const PaletteSlots& palette);

}  // namespace grivane
