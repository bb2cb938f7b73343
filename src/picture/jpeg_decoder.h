// JPEG through libjpeg-turbo: baseline and progressive, grey, colour and CMYK, within bounds.
#pragma once

#include "picture/picture_bytes.h"

#include <cstdint>
#include <span>

namespace grivane {

// The size is checked before any pixel is decoded, memory and scans are bounded, and data
// that ends before the last row is refused (the library itself would fill the rest with grey
// and call it a warning). Other warnings are dropped.
DecodeOutcome decodeJpeg(std::span<const std::uint8_t> bytes, PictureSizeLimit limit);

}  // namespace grivane
