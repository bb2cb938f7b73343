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

// Pixels as 0xAARRGGBB, row by row from the top, pixelsPerRow apart (at least width), opaque
// or, withAlpha, with their alpha: the sprite previews, the changes picture, reversed data. A
// picture of at most 16 colours is written indexed, 1, 2 or 4 bits a pixel with its alphas in
// tRNS, at the fastest compression; others as RGB or RGBA. Either way every pixel decodes to
// its own colour and alpha.
std::optional<std::vector<std::uint8_t>> encodeArgbPng(int width, int height,
                                                       std::span<const std::uint32_t> pixels,
                                                       int pixelsPerRow, bool withAlpha);

// One frame of an animated PNG: width x height pixels as 0xAARRGGBB, row by row from the top,
// and how long it is shown.
struct AnimatedPngFrame {
    std::span<const std::uint32_t> pixels;
    int milliseconds = 0;  // 1 to 65535
};

// An animated PNG (APNG) of the frames, all width x height, played in a loop; opaque RGB or,
// withAlpha, RGBA. Each frame replaces the whole picture (no disposal, no blending), and frame
// 0 is also the still picture every PNG reader shows. Debian's libpng writes no APNG, so the
// chunks are written here: IHDR, acTL, then each frame's fcTL and its rows deflated by zlib (an
// IDAT for frame 0, an fdAT for the others), IEND. Nothing for no frames, a size of zero or a
// duration out of range.
std::optional<std::vector<std::uint8_t>> encodeAnimatedPng(int width, int height,
                                                           std::span<const AnimatedPngFrame> frames,
                                                           bool withAlpha);

}  // namespace grivane
