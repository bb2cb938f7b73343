// Group sizes, padded widths and the per-pixel classification into plane bits.
#include "conversion/plane_set.h"

namespace grivane {

PlaneSet planeSetFor(SpriteKind kind) {
    return kind == SpriteKind::GraphlibMasked ? PlaneSet::Masked : PlaneSet::TwoPlane;
}

int groupSize(SpriteKind kind) { return kind == SpriteKind::Genlib ? 16 : 8; }

int paddedWidth(int width, int groupSize) {
    if (width % groupSize == 0) return width;
    return (width / groupSize + 1) * groupSize;
}

}  // namespace grivane
