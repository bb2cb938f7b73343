// The plane kernels: one pass over the picture that writes its bit planes straight into a
// sprite layout and counts every pixel for the coverage report.
#pragma once

#include "conversion/coverage_report.h"
#include "conversion/palette_slots.h"
#include "conversion/picture_surface.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace grivane {

// Where a kernel puts byte g of row y of each plane: the 8 pixels 8g to 8g + 7 of the padded
// row, the first in the most significant bit. Row y starts rowStride bytes after row y - 1.
// With wordPairs (Genlib's interleaved word pairs) bytes 2k and 2k + 1 go to offsets 4k and
// 4k + 1 of the row, so dark and light point two bytes apart into one word-pair row; without
// it byte g goes to offset g.
struct PlaneTarget {
    std::uint8_t* dark = nullptr;
    std::uint8_t* light = nullptr;
    std::uint8_t* mask = nullptr;  // nullptr: the layout has no mask plane
    std::size_t rowStride = 0;
    int groupsPerRow = 0;  // bytes of each plane row: the padded width / 8
    bool wordPairs = false;
};

// Every path writes exactly the same bytes and reports exactly the same coverage; Scalar is the
// plain reference the vector paths are tested against.
enum class PlanePath { Scalar, Sse2, Avx2 };

// Walks the picture padded on the right with kNoColor columns up to target.groupsPerRow * 8,
// classifying each pixel in the test order Black, Light Gray, Dark Gray, White: dark = Black or
// Dark Gray, light = Black or Light Gray, mask = any slot. path must be supported.
PaletteCoverage buildPlanes(const PictureView& picture, const PaletteSlots& palette,
                            const PlaneTarget& target, PlanePath path);

// Scalar first, then every vector path this processor runs, the fastest last.
std::span<const PlanePath> supportedPlanePaths();
// The path the encoders use, chosen once from what the processor supports.
PlanePath fastestPlanePath();
std::string_view planePathName(PlanePath path);

}  // namespace grivane
