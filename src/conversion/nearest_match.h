// Nearest-colour matching: a picture's stored colours moved onto the palette, so that the exact
// conversion that follows turns a noisy picture into the bytes of its clean original.
#pragma once

#include "conversion/palette_slots.h"
#include "conversion/picture_surface.h"

#include <cstdint>
#include <span>
#include <vector>

namespace grivane {

// Pixels whose alpha is below this are transparent (masked kind) or White (plain kinds).
inline constexpr int kNearestOpaqueAlpha = 128;

// The slot colour with the smallest sum of squared red, green and blue differences; a tie goes
// to the slot tested first, in the order Black, Light Gray, Dark Gray, White.
ColorValue nearestSlotColor(ColorValue color, const PaletteSlots& palette);

// A colour that no slot holds, so the exact conversion matches nothing for it: zero bits, and
// transparent in the masked kind.
ColorValue colorInNoSlot(const PaletteSlots& palette);

struct NearestMatch {
    PictureSurface picture;  // every pixel a slot's colour, or colorInNoSlot(palette)
    int movedPixels = 0;     // pixels of alpha >= 128 whose stored colour no slot holds
};

// stored holds the colours as the file stores them, not shown over any background; alpha holds
// one value 0..255 a pixel, row by row, for the same pixels (pixels beyond it are opaque). A pixel
// of alpha below 128 is White in the plain kinds and transparent in the masked kind, whatever its
// colour: with this matching transparency comes from alpha only.
NearestMatch matchNearest(const PictureSurface& stored, std::span<const std::uint8_t> alpha,
                          const PaletteSlots& palette);

// One flag a pixel, row by row: set where the pixel matches no slot exactly (the pixels that the
// exact conversion makes White, or transparent in the masked kind).
std::vector<bool> unmatchedPixelMap(const PictureSurface& picture, const PaletteSlots& palette);

// One flag a pixel, row by row: set where matchNearest moved a pixel of alpha >= 128 to a slot
// colour other than its own.
std::vector<bool> movedPixelMap(const PictureSurface& stored, std::span<const std::uint8_t> alpha,
                                const PictureSurface& matched);

}  // namespace grivane
