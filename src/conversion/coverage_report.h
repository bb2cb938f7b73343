// The coverage report: how the picture's pixels fall on the four palette slots.
#pragma once

#include "conversion/color_value.h"

#include <optional>
#include <vector>

namespace grivane {

// A pixel of the picture that equals no slot. x and y count from 0 at the top left.
struct UnmatchedPixel {
    int x = 0;
    int y = 0;
    ColorValue color = 0;

    bool operator==(const UnmatchedPixel&) const = default;
};

// Only the picture's own width x height pixels count; the columns a sprite adds on the right
// are never counted, whatever the slots hold. A pixel counts for the first slot it equals in
// the planes' test order Black, Light Gray, Dark Gray, White, so when two slots share a colour
// its pixels count once, for the earlier slot. White is counted for every kind, although only
// the masked kind's planes read it: in the plain kinds a White pixel is matched, not lost.
struct PaletteCoverage {
    int black = 0;
    int lightGray = 0;
    int darkGray = 0;
    int white = 0;
    // Pixels equal to no slot: they come out White in the plain kinds, transparent when masked.
    int unmatched = 0;
    // The first of them in row-major order (the topmost row first, then the leftmost column).
    std::optional<UnmatchedPixel> firstUnmatched;
    // Their distinct colours, ascending.
    std::vector<ColorValue> unmatchedColors;

    int pixels() const { return black + lightGray + darkGray + white + unmatched; }
    bool operator==(const PaletteCoverage&) const = default;
};

}  // namespace grivane
