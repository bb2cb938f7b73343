// The preview decoder: BIN sprite bytes back to ARGB pixels, for --preview and round trips.
#include "conversion/preview.h"

#include "conversion/picture_surface.h"

#include <algorithm>
#include <array>

namespace grivane {

namespace {

// Indexed by grey level, dark bit high and light bit low.
constexpr std::array<std::uint32_t, 4> kGreys = {0xFFFFFFFFu, 0xFFAAAAAAu, 0xFF555555u,
                                                 0xFF000000u};

// Pixel x sits in byte x / 8, the leftmost pixel in the top bit: x = 10 reads byte 1 shifted right
// by 5. Nothing is bounds-checked here, so x must stay below 8 times the row's size.
bool bitAt(std::span<const std::uint8_t> row, int x) {
    return row[static_cast<std::size_t>(x / 8)] >> (7 - x % 8) & 1u;
}

PreviewImage blankImage(int width, int height) {
    return {width, height,
            std::vector<std::uint32_t>(static_cast<std::size_t>(width) *
                                       static_cast<std::size_t>(height))};
}

// Genlib: H, Ww, then per row and 16-pixel group the dark word and the light word.
std::optional<PreviewImage> decodeGenlib(std::span<const std::uint8_t> bytes) {
    // The two header bytes must exist before they are read.
    if (bytes.size() < 2) return std::nullopt;
    const int height = bytes[0];
    const int words = bytes[1];
    // The length must match exactly, so short input and trailing bytes both fail, and the loops
    // below need no bounds checks. Two words by three rows takes 2 + 4 * 2 * 3 = 26 bytes.
    if (height == 0 || height > kMaxPictureHeight || words == 0 || words * 16 > kMaxPictureWidth ||
        bytes.size() !=
            2 + 4 * static_cast<std::size_t>(words) * static_cast<std::size_t>(height)) {
        return std::nullopt;
    }
    PreviewImage image = blankImage(words * 16, height);
    for (int y = 0; y < height; ++y) {
        for (int w = 0; w < words; ++w) {
            const std::size_t at = 2 + 4 * (static_cast<std::size_t>(y) * words + w);
            const unsigned dark = bytes[at] << 8 | bytes[at + 1];
            const unsigned light = bytes[at + 2] << 8 | bytes[at + 3];
            for (int bit = 0; bit < 16; ++bit) {
                // Dark weighs 2 and light 1: a pixel set only in dark gives level 2, 0xFF555555,
                // and one set in both gives level 3, black.
                const unsigned level = (dark >> (15 - bit) & 1u) << 1 | (light >> (15 - bit) & 1u);
                image.pixels[static_cast<std::size_t>(y) * image.width + w * 16 + bit] =
                    kGreys[level];
            }
        }
    }
    return image;
}

// A Graphlib header is two big-endian words, height then bytes per row.
bool readHeader(std::span<const std::uint8_t> header, int& height, int& bytesPerRow) {
    // Values above 255 are refused here, which lets the low bytes alone carry both sizes. The
    // caller must pass at least four bytes.
    if (header[0] != 0 || header[2] != 0) return false;
    height = header[1];
    bytesPerRow = header[3];
    return height > 0 && height <= kMaxPictureHeight && bytesPerRow > 0 &&
           bytesPerRow * 8 <= kMaxPictureWidth;
}

// Graphlib: two sprites, light then dark; the masked kind follows each plane with its mask.
std::optional<PreviewImage> decodeGraphlib(std::span<const std::uint8_t> bytes, bool masked) {
    if (bytes.size() < 4) return std::nullopt;
    int height = 0;
    int bytesPerRow = 0;
    if (!readHeader(bytes.first(4), height, bytesPerRow)) return std::nullopt;
    const std::size_t planeSize =
        static_cast<std::size_t>(height) * static_cast<std::size_t>(bytesPerRow);
    // Each sprite carries its own header. Masked, 16 rows of 2 bytes make planes of 32 bytes,
    // sprites of 68 and a total of 136.
    const std::size_t spriteSize = 4 + (masked ? 2 : 1) * planeSize;
    if (bytes.size() != 2 * spriteSize) return std::nullopt;
    const std::span<const std::uint8_t> second = bytes.subspan(spriteSize, 4);
    // Both headers must agree, because the one height and row size read from the first serve both
    // sprites.
    if (!std::equal(second.begin(), second.end(), bytes.begin())) return std::nullopt;

    const auto light = bytes.subspan(4, planeSize);
    // Without a mask this span is empty, so the loop must test masked before it reads a bit.
    const auto lightMask = bytes.subspan(4 + planeSize, masked ? planeSize : 0);
    const auto dark = bytes.subspan(spriteSize + 4, planeSize);
    PreviewImage image = blankImage(bytesPerRow * 8, height);
    for (int y = 0; y < height; ++y) {
        const std::size_t rowAt = static_cast<std::size_t>(y) * bytesPerRow;
        for (int x = 0; x < image.width; ++x) {
            std::uint32_t& pixel = image.pixels[static_cast<std::size_t>(y) * image.width + x];
            // A clear mask bit gives a fully transparent 0, distinct from level 0, which is opaque
            // white.
            if (masked && !bitAt(lightMask.subspan(rowAt, bytesPerRow), x)) {
                pixel = 0;
                continue;
            }
            const unsigned level =
                static_cast<unsigned>(bitAt(dark.subspan(rowAt, bytesPerRow), x)) << 1 |
                static_cast<unsigned>(bitAt(light.subspan(rowAt, bytesPerRow), x));
            pixel = kGreys[level];
        }
    }
    return image;
}

}  // namespace

// The bytes don't name their kind, so the caller must supply it. The image is as wide as the
// stored groups, including any padding columns.
std::optional<PreviewImage> decodeSprite(SpriteKind kind, std::span<const std::uint8_t> bytes) {
    switch (kind) {
        case SpriteKind::Genlib:
            return decodeGenlib(bytes);
        case SpriteKind::Graphlib:
            return decodeGraphlib(bytes, false);
        case SpriteKind::GraphlibMasked:
            return decodeGraphlib(bytes, true);
    }
    return std::nullopt;
}

}  // namespace grivane
