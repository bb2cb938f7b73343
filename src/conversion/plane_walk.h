// The plane walk: visits the padded picture row by row and hands on each complete group.
#pragma once

#include "conversion/bit_group.h"
#include "conversion/palette_slots.h"
#include "conversion/picture_surface.h"
#include "conversion/plane_set.h"

#include <algorithm>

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
void walkPlanes(const PictureSurface& picture, const PaletteSlots& palette, PlaneSet set,
                int groupSize, int paddedWidth, OnGroup&& onGroup, OnRowEnd&& onRowEnd) {
    // Each slot is compared with every pixel of a group into a bitmap (first pixel highest),
    // and the test order is then applied to the group's bitmaps at once. Added columns sample
    // as kNoColor, so their matches are the same for every column and taken once.
    const PaletteSlots colors = palette;
    const unsigned outsideBlack = kNoColor == colors.black;
    const unsigned outsideLight = kNoColor == colors.lightGray;
    const unsigned outsideDark = kNoColor == colors.darkGray;
    const unsigned outsideWhite = kNoColor == colors.white;
    const int width = picture.width();
    GroupStep step;
    for (int y = 0; y < picture.height(); ++y) {
        const ColorValue* const pixels = picture.row(y).data();
        step.row = y;
        for (int start = 0, index = 0; start < paddedWidth; start += groupSize, ++index) {
            unsigned black = 0, light = 0, dark = 0, white = 0;
            const int end = std::min(start + groupSize, std::max(width, start));
            for (int x = start; x < end; ++x) {
                const ColorValue color = pixels[x];
                black = black << 1 | (color == colors.black);
                light = light << 1 | (color == colors.lightGray);
                dark = dark << 1 | (color == colors.darkGray);
                white = white << 1 | (color == colors.white);
            }
            for (int x = end; x < start + groupSize; ++x) {
                black = black << 1 | outsideBlack;
                light = light << 1 | outsideLight;
                dark = dark << 1 | outsideDark;
                white = white << 1 | outsideWhite;
            }
            const PlaneMasks masks = planeMasks(black, light, dark, white, set);
            step.index = index;
            step.dark = BitGroup(static_cast<std::uint16_t>(masks.dark), groupSize);
            step.light = BitGroup(static_cast<std::uint16_t>(masks.light), groupSize);
            step.mask = set == PlaneSet::Masked
                            ? BitGroup(static_cast<std::uint16_t>(masks.mask), groupSize)
                            : BitGroup();
            onGroup(static_cast<const GroupStep&>(step));
        }
        onRowEnd(y);
    }
}

}  // namespace grivane
