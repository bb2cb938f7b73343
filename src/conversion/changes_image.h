// The changes picture: the sprite as the preview shows it, with the pixels that need a look red.
#pragma once

#include "conversion/preview.h"

#include <cstdint>
#include <vector>

namespace grivane {

// Pure opaque red, 0xAARRGGBB as the preview's pixels.
inline constexpr std::uint32_t kChangedPixel = 0xFFFF0000u;

// The preview cropped to width x height (the picture's own size, within the preview), every pixel
// whose flag is set (one a pixel, row by row) drawn kChangedPixel and the others left in their
// slot's grey, or transparent where the masked sprite is.
PreviewImage changesImage(const PreviewImage& preview, int width, int height,
                          const std::vector<bool>& flags);

}  // namespace grivane
