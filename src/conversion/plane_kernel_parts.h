// What the plane kernels share: the tally behind the coverage report, the per-group scalar
// classification (the reference, and every kernel's partial groups) and the store into a layout.
#pragma once

#include "conversion/plane_kernels.h"
#include "conversion/plane_set.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

namespace grivane::planes {

// The distinct colours added, listed as they come and found again through a table of open
// addressing at most half full, so that a picture of many unmatched pixels costs a probe each
// and a sort of its distinct colours, not a sort of every pixel's colour. never is a colour
// never added, which marks a free place. A table past kMaxTable places would outgrow what a
// list of every pixel's colour takes; from there every colour added is listed and the repeats
// sorted out at the end.
class DistinctColors {
public:
    explicit DistinctColors(ColorValue never) : never_(never) {}

    void add(ColorValue color) {
        if (listed_) return colors_.push_back(color);
        if (table_.empty()) return grow(color);
        const std::size_t mask = table_.size() - 1;
        for (std::size_t at = placeOf(color);; at = (at + 1) & mask) {
            if (table_[at] == color) return;
            if (table_[at] == never_) {
                if (2 * (colors_.size() + 1) > table_.size()) return grow(color);
                table_[at] = color;
                colors_.push_back(color);
                return;
            }
        }
    }
    // The colours added, ascending, each once.
    std::vector<ColorValue> sorted() &&;

    static constexpr std::size_t kMaxTable = std::size_t{1} << 18;

private:
    std::size_t placeOf(ColorValue color) const {
        // Fibonacci hashing: the product's top bits, which every bit of the colour reaches.
        return static_cast<std::size_t>(static_cast<std::uint32_t>(color) * 0x9E3779B1u) >> shift_;
    }
    // Adds color to a table four times the size, or to the list once it would be too large.
    void grow(ColorValue color);

    ColorValue never_;
    std::vector<ColorValue> table_;
    int shift_ = 32;
    bool listed_ = false;
    std::vector<ColorValue> colors_;  // each once in the order met, unless listed_
};

// Counts of the picture's own pixels in each plane, and the unmatched pixels as they are met.
// A colour goes to the distinct colours each time it differs from the last unmatched colour,
// which keeps the usual case (one colour for transparency) to a comparison.
struct CoverageTally {
    explicit CoverageTally(const PaletteSlots& palette)
        : colors(palette.black), lastLost(palette.black) {}

    void add(unsigned dark, unsigned light, unsigned mask) {
        inDark += std::popcount(dark);
        inLight += std::popcount(light);
        inBoth += std::popcount(dark & light);
        inMask += std::popcount(mask);
    }
    // lastLost starts as the Black slot, which no unmatched pixel can equal.
    void lost(int x, int y, ColorValue color) {
        if (!first) first = UnmatchedPixel{x, y, color};
        if (color != lastLost) colors.add(color), lastLost = color;
    }
    PaletteCoverage finish(int pixels);

    long inDark = 0, inLight = 0, inBoth = 0, inMask = 0;
    std::optional<UnmatchedPixel> first;
    DistinctColors colors;  // marks free places with the Black slot too
    ColorValue lastLost;
};

struct GroupBits {
    unsigned dark;
    unsigned light;
    unsigned mask;
};

// The 8 pixels from column x of row y, of which the first count (0 to 8) lie in the picture
// and the rest are kNoColor padding, which is classified like any colour but never counted.
inline GroupBits classifyGroup(const ColorValue* pixels, int count, const PaletteSlots& palette,
                               int x, int y, CoverageTally& tally) {
    unsigned black = 0, light = 0, dark = 0, white = 0;
    for (int i = 0; i < 8; ++i) {
        const ColorValue color = i < count ? pixels[i] : kNoColor;
        black = black << 1 | (color == palette.black);
        light = light << 1 | (color == palette.lightGray);
        dark = dark << 1 | (color == palette.darkGray);
        white = white << 1 | (color == palette.white);
    }
    const PlaneMasks masks = planeMasks(black, light, dark, white, PlaneSet::Masked);
    const unsigned real = 0xFF00u >> count & 0xFFu;
    tally.add(masks.dark & real, masks.light & real, masks.mask & real);
    // Pixel i is bit 7 - i: the highest bit first keeps the pixels in row order.
    for (unsigned lost = ~masks.mask & real; lost != 0;) {
        const int i = std::countl_zero(lost) - 24;
        tally.lost(x + i, y, pixels[i]);
        lost &= ~(0x80u >> i);
    }
    return {masks.dark, masks.light, masks.mask};
}

inline std::size_t groupOffset(const PlaneTarget& target, int group) {
    const auto g = static_cast<std::size_t>(group);
    return target.wordPairs ? (g >> 1) * 4 + (g & 1) : g;
}

inline void storeGroup(const PlaneTarget& target, std::size_t at, GroupBits bits) {
    target.dark[at] = static_cast<std::uint8_t>(bits.dark);
    target.light[at] = static_cast<std::uint8_t>(bits.light);
    if (target.mask) target.mask[at] = static_cast<std::uint8_t>(bits.mask);
}

// The store of one layout shape for the vector kernels, the target's pointers held as members of
// a local object so that the byte stores, which may alias anything, do not reload them.
template <bool wordPairs, bool hasMask>
struct GroupStore {
    static constexpr bool masked = hasMask;

    explicit GroupStore(const PlaneTarget& target)
        : dark(target.dark), light(target.light), mask(target.mask) {}
    void operator()(std::size_t rowAt, int group, GroupBits bits) const {
        const auto g = static_cast<std::size_t>(group);
        const std::size_t at = rowAt + (wordPairs ? (g >> 1) * 4 + (g & 1) : g);
        dark[at] = static_cast<std::uint8_t>(bits.dark);
        light[at] = static_cast<std::uint8_t>(bits.light);
        if constexpr (hasMask) mask[at] = static_cast<std::uint8_t>(bits.mask);
    }
    // Groups 2 x pair and 2 x pair + 1 at once: darkLight holds their dark bytes in its low 16
    // bits and their light bytes in its high 16 bits, each in memory order (little-endian), and
    // mask the mask bytes likewise; a Genlib word pair is then darkLight as it stands.
    void pair(std::size_t rowAt, int pair, std::uint32_t darkLight, std::uint32_t maskBits) const {
        this->pair(rowAt, pair, darkLight & 0xFFFFu, darkLight >> 16, maskBits);
    }
    // The same with the dark, light and mask bytes apart, each pair in its low 16 bits.
    void pair(std::size_t rowAt, int pair, std::uint32_t darkBits, std::uint32_t lightBits,
              std::uint32_t maskBits) const {
        const auto p = static_cast<std::size_t>(pair);
        const std::uint16_t darkBytes = static_cast<std::uint16_t>(darkBits);
        const std::uint16_t lightBytes = static_cast<std::uint16_t>(lightBits);
        const std::uint16_t maskBytes = static_cast<std::uint16_t>(maskBits);
        if constexpr (wordPairs) {
            const std::uint32_t darkLight = darkBits | lightBits << 16;
            std::memcpy(dark + rowAt + 4 * p, &darkLight, 4);
            if constexpr (hasMask) std::memcpy(mask + rowAt + 4 * p, &maskBytes, 2);
        } else {
            std::memcpy(dark + rowAt + 2 * p, &darkBytes, 2);
            std::memcpy(light + rowAt + 2 * p, &lightBytes, 2);
            if constexpr (hasMask) std::memcpy(mask + rowAt + 2 * p, &maskBytes, 2);
        }
    }
    std::uint8_t* dark;
    std::uint8_t* light;
    std::uint8_t* mask;
};

// Groups first to groupsPerRow - 1 of row y through classifyGroup: the reference path's whole
// row, and the vector paths' partial and padding groups (kept out of their loops).
__attribute__((noinline)) inline void scalarGroups(const PictureView& picture,
                                                   const PaletteSlots& palette,
                                                   const PlaneTarget& target, int y, int first,
                                                   CoverageTally& tally) {
    const int width = picture.width();
    const ColorValue* const pixels = picture.row(y).data();
    const std::size_t rowAt = static_cast<std::size_t>(y) * target.rowStride;
    for (int group = first; group < target.groupsPerRow; ++group) {
        const int x = group * 8;
        const int count = std::clamp(width - x, 0, 8);
        const GroupBits bits =
            classifyGroup(count > 0 ? pixels + x : nullptr, count, palette, x, y, tally);
        storeGroup(target, rowAt + groupOffset(target, group), bits);
    }
}

void buildPlanesSse2(const PictureView& picture, const PaletteSlots& palette,
                     const PlaneTarget& target, CoverageTally& tally);
void buildPlanesAvx2(const PictureView& picture, const PaletteSlots& palette,
                     const PlaneTarget& target, CoverageTally& tally);

}  // namespace grivane::planes
