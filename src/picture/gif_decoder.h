// GIF through giflib: the first frame on its screen, with its transparent colour.
#pragma once

#include "picture/picture_bytes.h"

#include <cstdint>
#include <span>

namespace grivane {

// The screen's size is checked before any pixel is decoded, and a first frame far larger than
// the screen is refused before its data is. Image data that ends before the frame's last pixel
// is refused. Around a smaller frame is the screen's background colour; an index past the
// colour table is white, as Qt has it.
DecodeOutcome decodeGif(std::span<const std::uint8_t> bytes, PictureSizeLimit limit);

}  // namespace grivane
