// Group sizes, padded widths and the classification of one pixel into plane bits.
#pragma once

#include "conversion/color_value.h"
#include "conversion/palette_slots.h"
#include "conversion/sprite_kind.h"

namespace grivane {

// Two-plane (dark, light) for Genlib and Graphlib; Masked adds the mask plane.
enum class PlaneSet { TwoPlane, Masked };

struct PlaneBits {
    bool dark = false;
    bool light = false;
    bool mask = false;  // always false in the two-plane set

    bool operator==(const PlaneBits&) const = default;
};

PlaneSet planeSetFor(SpriteKind kind);

// Pixels per group: 16 for Genlib, 8 for both Graphlib kinds.
int groupSize(SpriteKind kind);

// The width rounded up to whole groups.
int paddedWidth(int width, int groupSize);

// The test order Black, Light Gray, Dark Gray, then White (masked set only), applied to slot
// matches: each argument holds one bit per pixel, set where the pixel equals that slot, so one
// call classifies a single pixel or a whole group. When two slots hold the same colour the
// earlier one wins: Dark Gray counts only where neither Black nor Light Gray matched.
struct PlaneMasks {
    unsigned dark;
    unsigned light;
    unsigned mask;  // always 0 in the two-plane set
};
constexpr PlaneMasks planeMasks(unsigned black, unsigned light, unsigned dark, unsigned white,
                                PlaneSet set) {
    return {black | (~light & dark), black | light,
            set == PlaneSet::Masked ? black | light | dark | white : 0u};
}

// Exact integer comparison of one colour with the slots, in the order above.
constexpr PlaneBits classify(ColorValue color, const PaletteSlots& palette, PlaneSet set) {
    const PlaneMasks masks = planeMasks(color == palette.black, color == palette.lightGray,
                                        color == palette.darkGray, color == palette.white, set);
    PlaneBits bits;
    bits.dark = masks.dark != 0;
    bits.light = masks.light != 0;
    bits.mask = masks.mask != 0;
    return bits;
}

}  // namespace grivane
