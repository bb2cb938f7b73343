// Group sizes, padded widths and the per-pixel classification into plane bits.
#include "plane_set.h"

namespace grivane {

PlaneSet planeSetFor(SpriteKind kind) {
    return kind == SpriteKind::GraphlibMasked ? PlaneSet::Masked : PlaneSet::TwoPlane;
}

int groupSize(SpriteKind kind) { return kind == SpriteKind::Genlib ? 16 : 8; }

int paddedWidth(int width, int groupSize) {
    if (width % groupSize == 0) return width;
    return (width / groupSize + 1) * groupSize;
}

PlaneBits classify(ColorValue color, const PaletteSlots& slots, PlaneSet set) {
    // The order of the tests is the tie-break for slots that share a colour.
    if (color == slots.black) return {true, true, set == PlaneSet::Masked};
    if (color == slots.lightGray) return {false, true, set == PlaneSet::Masked};
    if (color == slots.darkGray) return {true, false, set == PlaneSet::Masked};
    if (set == PlaneSet::Masked && color == slots.white) return {false, false, true};
    return {};
}

}  // namespace grivane
