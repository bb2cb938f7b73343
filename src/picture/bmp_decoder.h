// BMP, decoded by the program itself: every header version, 1, 4, 8, 16, 24 and 32 bits a
// pixel, bit fields, RLE4 and RLE8, bottom-up and top-down.
#pragma once

#include "picture/picture_bytes.h"

#include <cstdint>
#include <span>

namespace grivane {

// The size is checked before any pixel is decoded. Data that ends before the last pixel, and
// a palette index past the palette's end, are refused; the colours are those Qt gives. Without
// straight, the pixels are decoded straight into the outcome's composed surface and composed
// where they lie; the pixels keep only their size.
DecodeOutcome decodeBmp(std::span<const std::uint8_t> bytes, PictureSizeLimit limit,
                        bool straight = true);

}  // namespace grivane
