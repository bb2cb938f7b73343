// The plane walk as groups: every complete group of each plane with its row and index.
#pragma once

#include "conversion/bit_group.h"
#include "conversion/palette_slots.h"
#include "conversion/picture_surface.h"
#include "conversion/plane_kernels.h"
#include "conversion/plane_set.h"

#include <cstdint>
#include <vector>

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
// after the last group of each row. paddedWidth must be a multiple of groupSize (8 or 16).
// The layouts write their planes straight from the plane kernels; this is the same walk, read
// back group by group for callers that want the groups themselves.
template <typename OnGroup, typename OnRowEnd>
void walkPlanes(const PictureSurface& picture, const PaletteSlots& palette, PlaneSet set,
                int groupSize, int paddedWidth, OnGroup&& onGroup, OnRowEnd&& onRowEnd) {
    const int bytesPerRow = paddedWidth / 8;
    const std::size_t planeSize =
        static_cast<std::size_t>(bytesPerRow) * static_cast<std::size_t>(picture.height());
    std::vector<std::uint8_t> planes(3 * planeSize + 1);
    PlaneTarget target;
    target.dark = planes.data();
    target.light = planes.data() + planeSize;
    target.mask = planes.data() + 2 * planeSize;
    target.rowStride = static_cast<std::size_t>(bytesPerRow);
    target.groupsPerRow = bytesPerRow;
    buildPlanes(picture, palette, target, fastestPlanePath());

    const int bytesPerGroup = groupSize / 8;
    const auto groupOf = [&](const std::uint8_t* plane, std::size_t at) {
        std::uint16_t bits = plane[at];
        if (bytesPerGroup == 2) bits = static_cast<std::uint16_t>(bits << 8 | plane[at + 1]);
        return BitGroup(bits, groupSize);
    };
    GroupStep step;
    for (int y = 0; y < picture.height(); ++y) {
        step.row = y;
        for (int index = 0; index < paddedWidth / groupSize; ++index) {
            const std::size_t at = static_cast<std::size_t>(y) * target.rowStride +
                                   static_cast<std::size_t>(index * bytesPerGroup);
            step.index = index;
            step.dark = groupOf(target.dark, at);
            step.light = groupOf(target.light, at);
            step.mask = set == PlaneSet::Masked ? groupOf(target.mask, at) : BitGroup();
            onGroup(static_cast<const GroupStep&>(step));
        }
        onRowEnd(y);
    }
}

}  // namespace grivane
