// The benchmarks' picture: the largest size, every grey level and a colour in no slot.
#pragma once

#include "conversion/palette_slots.h"
#include "conversion/picture_surface.h"

#include <random>

namespace grivane::bench {

// From a fixed seed; one pixel in five is 0x123456, which the masked kind makes transparent.
// With exact false every pixel is a palette colour.
inline PictureSurface randomPicture(int width, int height, bool exact = false) {
    const PaletteSlots slots = PaletteSlots::defaults();
    const ColorValue colors[] = {slots.white, slots.lightGray, slots.darkGray, slots.black,
                                 exact ? slots.white : 0x00123456};
    std::mt19937 random(1);
    std::uniform_int_distribution<int> pick(0, 4);
    PictureSurface result(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) result.setPixel(x, y, colors[pick(random)]);
    }
    return result;
}

// The largest size.
inline PictureSurface largestPicture(bool exact = false) {
    return randomPicture(kMaxPictureWidth, kMaxPictureHeight, exact);
}

}  // namespace grivane::bench
