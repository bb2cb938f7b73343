// The changes picture: a cropped copy of the preview with the flagged pixels in red.
#include "conversion/changes_image.h"

#include <algorithm>
#include <cstddef>

namespace grivane {

// Copies the top-left part of the preview pixel by pixel, painting flagged pixels red; a size
// beyond the preview is clamped to it.
PreviewImage changesImage(const PreviewImage& preview, int width, int height,
                          const std::vector<bool>& flags) {
    width = std::clamp(width, 0, preview.width);
    height = std::clamp(height, 0, preview.height);
    PreviewImage image{width, height, {}};
    image.pixels.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    std::size_t at = 0;
    for (int y = 0; y < height; ++y) {
        // Preview rows are preview.width apart, while flags follow the cropped width: cropping 16
        // to 10, pixel (2,1) is preview index 18 but flag 12.
        const std::size_t rowStart = static_cast<std::size_t>(y) * preview.width;
        for (int x = 0; x < width; ++x, ++at) {
            const bool changed = at < flags.size() && flags[at];
            image.pixels.push_back(changed ? kChangedPixel : preview.pixels[rowStart + x]);
        }
    }
    return image;
}

}  // namespace grivane
