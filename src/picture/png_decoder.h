// PNG through libpng: every colour type and depth to straight 8-bit RGBA, within bounds.
#pragma once

#include "picture/picture_bytes.h"

#include <cstdint>
#include <span>

namespace grivane {

// The size is checked before any pixel is decoded; image data beyond what a picture of that
// size can take (the deflate format's worst case included) is refused unread, ancillary chunks
// are skipped, and libpng's warnings are dropped. 16-bit samples are rounded to the nearest
// 8-bit value, as Qt's conversion rounds them. Without straight, the rows are decoded straight
// into the outcome's composed surface and composed where they lie; the pixels keep only their
// size. A picture of kMeteredPngPixels or more counts its rows on the meter ("rows read"), every
// row of every pass.
DecodeOutcome decodePng(std::span<const std::uint8_t> bytes, PictureSizeLimit limit,
                        bool straight = true, WorkMeter* meter = nullptr);

// About a megapixel: tens of milliseconds to decode; anything smaller is over before a progress
// line could show it.
inline constexpr std::uint64_t kMeteredPngPixels = std::uint64_t{1} << 20;

}  // namespace grivane
