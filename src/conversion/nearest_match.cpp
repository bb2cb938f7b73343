// Nearest-colour matching: one pass over the stored colours before the unchanged exact walk.
#include "conversion/nearest_match.h"

#include <array>
#include <cstddef>

namespace grivane {

namespace {

// The fixed test order of the plane walk; ties keep the earlier slot.
std::array<ColorValue, 4> inTestOrder(const PaletteSlots& palette) {
    return {palette.black, palette.lightGray, palette.darkGray, palette.white};
}

int squaredDistance(ColorValue a, ColorValue b) {
    const int red = redOf(a) - redOf(b);
    const int green = greenOf(a) - greenOf(b);
    const int blue = blueOf(a) - blueOf(b);
    return red * red + green * green + blue * blue;
}

std::size_t pixelCount(const PictureSurface& picture) {
    return static_cast<std::size_t>(picture.width()) * static_cast<std::size_t>(picture.height());
}

// A picture without alpha may come with none: its pixels are opaque.
int alphaAt(std::span<const std::uint8_t> alpha, std::size_t at) {
    return at < alpha.size() ? alpha[at] : 255;
}

}  // namespace

ColorValue nearestSlotColor(ColorValue color, const PaletteSlots& palette) {
    const std::array<ColorValue, 4> candidates = inTestOrder(palette);
    ColorValue best = candidates[0];
    int bestDistance = squaredDistance(color, best);
    for (std::size_t i = 1; i < candidates.size(); ++i) {
        const int distance = squaredDistance(color, candidates[i]);
        if (distance < bestDistance) {
            best = candidates[i];
            bestDistance = distance;
        }
    }
    return best;
}

ColorValue colorInNoSlot(const PaletteSlots& palette) {
    // Of five candidates at least one differs from all four slots. kNoColor comes first: it is
    // what the added columns sample, and no colour read from a picture or typed is ever -1.
    const std::array<ColorValue, 4> taken = inTestOrder(palette);
    for (ColorValue candidate = kNoColor;; --candidate) {
        bool free = true;
        for (ColorValue slot : taken) free = free && slot != candidate;
        if (free) return candidate;
    }
}

NearestMatch matchNearest(const PictureSurface& stored, std::span<const std::uint8_t> alpha,
                          const PaletteSlots& palette) {
    NearestMatch result{PictureSurface(stored.width(), stored.height()), 0};
    const ColorValue transparent = colorInNoSlot(palette);
    // Pictures hold few distinct colours, and a noisy one repeats its noise: remember the last
    // answer instead of measuring four distances for every pixel.
    ColorValue lastColor = kNoColor;
    ColorValue lastSlot = nearestSlotColor(lastColor, palette);
    std::size_t at = 0;
    for (int y = 0; y < stored.height(); ++y) {
        const std::span<const ColorValue> row = stored.row(y);
        for (int x = 0; x < stored.width(); ++x, ++at) {
            if (alphaAt(alpha, at) < kNearestOpaqueAlpha) {
                result.picture.setPixel(x, y, transparent);
                continue;
            }
            const ColorValue color = row[static_cast<std::size_t>(x)];
            if (color != lastColor) {
                lastColor = color;
                lastSlot = nearestSlotColor(color, palette);
            }
            result.picture.setPixel(x, y, lastSlot);
            if (lastSlot != color) ++result.movedPixels;
        }
    }
    return result;
}

std::vector<bool> unmatchedPixelMap(const PictureSurface& picture, const PaletteSlots& palette) {
    std::vector<bool> flags;
    flags.reserve(pixelCount(picture));
    for (int y = 0; y < picture.height(); ++y) {
        for (ColorValue color : picture.row(y)) {
            flags.push_back(color != palette.black && color != palette.lightGray &&
                            color != palette.darkGray && color != palette.white);
        }
    }
    return flags;
}

std::vector<bool> movedPixelMap(const PictureSurface& stored, std::span<const std::uint8_t> alpha,
                                const PictureSurface& matched) {
    std::vector<bool> flags;
    flags.reserve(pixelCount(stored));
    std::size_t at = 0;
    for (int y = 0; y < stored.height(); ++y) {
        const std::span<const ColorValue> storedRow = stored.row(y);
        const std::span<const ColorValue> matchedRow = matched.row(y);
        for (std::size_t x = 0; x < storedRow.size(); ++x, ++at) {
            flags.push_back(alphaAt(alpha, at) >= kNearestOpaqueAlpha &&
                            matchedRow[x] != storedRow[x]);
        }
    }
    return flags;
}

}  // namespace grivane
