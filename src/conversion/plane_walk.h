// The plane walk: visits the padded picture row by row and hands on each complete group.
#pragma once

#include "bit_group.h"
#include "palette_slots.h"
#include "picture_surface.h"
#include "plane_set.h"

namespace grivane {

// One complete group of every plane of the set, all covering the same pixels.
struct GroupStep {
    int row = 0;
    int index = 0;  // 0 for the group completed at column groupSize - 1
    BitGroup dark;
    BitGroup light;
    BitGroup mask;  // empty bits in the two-plane set
};

// Rows from the top, columns 0 to paddedWidth - 1 from the left; columns beyond the picture
// sample as kNoColor. onGroup(const GroupStep&) runs for every complete group, onRowEnd(int row)
// after the last group of each row. paddedWidth must be a multiple of groupSize.
template <typename OnGroup, typename OnRowEnd>
void walkPlanes(const PictureSurface& picture, const PaletteSlots& slots, PlaneSet set,
                int groupSize, int paddedWidth, OnGroup&& onGroup, OnRowEnd&& onRowEnd) {
    GroupStep step;
    for (int y = 0; y < picture.height(); ++y) {
        step.row = y;
        step.index = 0;
        step.dark.clear(), step.light.clear(), step.mask.clear();
        for (int x = 0; x < paddedWidth; ++x) {
            const PlaneBits bits = classify(picture.Point(x, y), slots, set);
            step.dark.append(bits.dark);
            step.light.append(bits.light);
            if (set == PlaneSet::Masked) step.mask.append(bits.mask);
            if (step.dark.size() == groupSize) {
                onGroup(static_cast<const GroupStep&>(step));
                ++step.index;
                step.dark.clear(), step.light.clear(), step.mask.clear();
            }
        }
        onRowEnd(y);
    }
}

}  // namespace grivane
