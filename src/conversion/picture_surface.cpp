// PictureSurface: a width x height grid of ColorValues, row by row from the top.
#include "conversion/picture_surface.h"

#include <algorithm>

namespace grivane {

PictureSurface::PictureSurface(int width, int height, ColorValue fill)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      pixels_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_)) {
    // Zeroed as one block by the vector; a fill of another colour is written pixel by pixel.
    if (fill != 0) std::fill(pixels_.begin(), pixels_.end(), fill);
}

PictureSurface::PictureSurface(const PictureView& view)
    : PictureSurface(view.width(), view.height()) {
    for (int y = 0; y < height_; ++y) {
        const std::span<const ColorValue> from = view.row(y);
        std::copy(from.begin(), from.end(),
                  pixels_.begin() + static_cast<std::ptrdiff_t>(y) * width_);
    }
}

PictureView::PictureView(const PictureSurface& picture)
    : PictureView(picture.isEmpty() ? nullptr : picture.row(0).data(), picture.width(),
                  picture.height(), static_cast<std::size_t>(picture.width())) {}

void PictureSurface::setPixel(int x, int y, ColorValue color) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
            static_cast<std::size_t>(x)] = color;
}

}  // namespace grivane
