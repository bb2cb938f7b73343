// Group sizes, padded widths and the classification of one pixel into plane bits.
#pragma once

#include "color_value.h"
#include "palette_slots.h"
#include "sprite_kind.h"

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

// Exact comparison in the fixed order Black, Light Gray, Dark Gray (then White for the masked
// set): when two slots hold the same colour, the earlier one wins.
PlaneBits classify(ColorValue color, const PaletteSlots& slots, PlaneSet set);

}  // namespace grivane
