// PNG files written through the same library the loader reads them with.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace grivane {

enum class PngChannels {
    Grey,       // one byte a pixel
    GreyAlpha,  // grey, then alpha
    Rgb,        // red, green, blue
    Rgba,       // red, green, blue, alpha (straight)
};

// 8 bits a sample, rows from the top, no padding between rows. Nothing when the library
// refuses (a size of zero, samples that do not match the size).
std::optional<std::vector<std::uint8_t>> encodePng(int width, int height, PngChannels channels,
                                                   std::span<const std::uint8_t> samples);

// Pixels as 0xAARRGGBB, row by row from the top, pixelsPerRow apart (at least width), written
// opaque as RGB or, withAlpha, as RGBA: the sprite previews, the changes picture and sheets.
std::optional<std::vector<std::uint8_t>> encodeArgbPng(int width, int height,
                                                       std::span<const std::uint32_t> pixels,
                                                       int pixelsPerRow, bool withAlpha);

}  // namespace grivane
