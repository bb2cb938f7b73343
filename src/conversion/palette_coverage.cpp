// The coverage report without a sprite: the plane walk into scratch planes.
#include "conversion/palette_coverage.h"

#include "conversion/plane_kernels.h"
#include "conversion/plane_set.h"

#include <cstdint>

namespace grivane {

PaletteCoverage paletteCoverage(const PictureSurface& picture, const PaletteSlots& palette) {
    // The masked layout's planes, written to scratch rows and dropped.
    const int groups = paddedWidth(picture.width(), 8) / 8;
    std::vector<std::uint8_t> scratch(
        3 * static_cast<std::size_t>(groups) * static_cast<std::size_t>(picture.height()) + 1);
    PlaneTarget target;
    target.groupsPerRow = groups;
    target.rowStride = static_cast<std::size_t>(groups);
    const std::size_t planeSize = target.rowStride * static_cast<std::size_t>(picture.height());
    target.dark = scratch.data();
    target.light = scratch.data() + planeSize;
    target.mask = scratch.data() + 2 * planeSize;
    return buildPlanes(picture, palette, target, fastestPlanePath());
}

}  // namespace grivane
