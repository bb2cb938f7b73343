// PictureSurface: the loaded picture as the encoders and the palette sample it.
#pragma once

#include "conversion/color_value.h"

#include <cstddef>
#include <span>
#include <vector>

namespace grivane {

// The largest picture the program accepts; the sprite headers rely on it.
inline constexpr int kMaxPictureWidth = 240;
inline constexpr int kMaxPictureHeight = 128;

class PictureSurface;

// A rectangle of a picture read in place: width x height colours, row y starting rowStride
// colours after row y - 1. A sheet's frames are converted through views of the one decoded
// picture, so no frame is copied out of it. The picture must outlive the view.
class PictureView {
public:
    PictureView() = default;
    PictureView(const ColorValue* origin, int width, int height, std::size_t rowStride)
        : origin_(origin), width_(width), height_(height), rowStride_(rowStride) {}
    // The whole picture.
    PictureView(const PictureSurface& picture);

    int width() const { return width_; }
    int height() const { return height_; }
    bool isEmpty() const { return width_ == 0 || height_ == 0; }
    std::size_t rowStride() const { return rowStride_; }
    // True when the rows follow one another with no gap, so that the view is one run.
    bool isContiguous() const { return rowStride_ == static_cast<std::size_t>(width_); }

    // Row y's width() colours from the left; y must be within the view.
    std::span<const ColorValue> row(int y) const {
        return {origin_ + static_cast<std::size_t>(y) * rowStride_,
                static_cast<std::size_t>(width_)};
    }

    // The part of width x height at (left, top) of this view, which must lie within it.
    PictureView part(int left, int top, int width, int height) const {
        return {
            origin_ + static_cast<std::size_t>(top) * rowStride_ + static_cast<std::size_t>(left),
            width, height, rowStride_};
    }

private:
    const ColorValue* origin_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    std::size_t rowStride_ = 0;
};

class PictureSurface {
public:
    PictureSurface() = default;
    PictureSurface(int width, int height, ColorValue fill = 0);
    // A copy of the view's pixels, row by row.
    explicit PictureSurface(const PictureView& view);

    int width() const { return width_; }
    int height() const { return height_; }
    bool isEmpty() const { return width_ == 0 || height_ == 0; }

    // The colour at column x, row y (row 0 at the top), or kNoColor outside the picture.
    ColorValue Point(int x, int y) const {
        if (x < 0 || y < 0 || x >= width_ || y >= height_) return kNoColor;
        return pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                       static_cast<std::size_t>(x)];
    }

    // Row y's width() colours from the left, for loops that visit every pixel; y must be
    // within the picture.
    std::span<const ColorValue> row(int y) const {
        return {pixels_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_),
                static_cast<std::size_t>(width_)};
    }

    // Every pixel to write, rows from the top and each from the left, for a loader that fills
    // them all.
    std::span<ColorValue> pixelsToFill() { return pixels_; }

    void setPixel(int x, int y, ColorValue color);

    bool operator==(const PictureSurface&) const = default;

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<ColorValue> pixels_;
};

}  // namespace grivane
