// The transparency key: one alpha for the key and for low alpha, and the counts that decide it.
#include "conversion/transparency_key.h"

#include "conversion/nearest_match.h"

#include <algorithm>
#include <cstddef>

namespace grivane {

namespace {

bool opaqueAt(std::span<const std::uint8_t> alpha, std::size_t at) {
    return at >= alpha.size() || alpha[at] >= kNearestOpaqueAlpha;
}

// Of equal counts the larger colour, as autodetectByFrequency takes them.
std::optional<ColorValue> mostFrequent(std::vector<ColorValue> colors) {
    std::sort(colors.begin(), colors.end());
    std::optional<ColorValue> best;
    std::size_t bestCount = 0;
    for (std::size_t i = 0; i < colors.size();) {
        std::size_t end = i;
        while (end < colors.size() && colors[end] == colors[i]) ++end;
        if (end - i >= bestCount) {
            best = colors[i];
            bestCount = end - i;
        }
        i = end;
    }
    return best;
}

bool inPalette(ColorValue color, const PaletteSlots& palette) {
    return color == palette.black || color == palette.lightGray || color == palette.darkGray ||
           color == palette.white;
}

// The windows' scan on exactly four colours gives them largest first; so does this on the
// pixels left when the transparent ones are taken out.
AutodetectResult autodetectOpaque(const PictureSurface& shown,
                                  std::span<const std::uint8_t> alpha) {
    std::vector<ColorValue> colors;
    std::size_t at = 0;
    for (int y = 0; y < shown.height(); ++y) {
        for (const ColorValue color : shown.row(y)) {
            if (opaqueAt(alpha, at++)) colors.push_back(color);
        }
    }
    std::sort(colors.begin(), colors.end(), std::greater<>());
    colors.erase(std::unique(colors.begin(), colors.end()), colors.end());
    AutodetectResult result;
    result.pictureColors = static_cast<int>(colors.size());
    result.distinctColors = std::min(result.pictureColors, 4);
    if (colors.empty()) return result;
    while (colors.size() < 4) colors.push_back(colors.back());
    result.palette = {colors[0], colors[1], colors[2], colors[3]};
    return result;
}

bool anyTransparent(std::span<const std::uint8_t> alpha) {
    return std::any_of(alpha.begin(), alpha.end(),
                       [](std::uint8_t value) { return value < kNearestOpaqueAlpha; });
}

}  // namespace

std::vector<std::uint8_t> alphaWithKey(const PictureSurface& stored,
                                       std::span<const std::uint8_t> alpha, ColorValue key) {
    std::vector<std::uint8_t> keyed;
    keyed.reserve(static_cast<std::size_t>(stored.width()) *
                  static_cast<std::size_t>(stored.height()));
    std::size_t at = 0;
    for (int y = 0; y < stored.height(); ++y) {
        for (const ColorValue color : stored.row(y)) {
            const std::uint8_t value = at < alpha.size() ? alpha[at] : 255;
            keyed.push_back(color == key ? 0 : value);
            ++at;
        }
    }
    return keyed;
}

KeyedPicture applyKey(const PictureSurface& shown, std::span<const std::uint8_t> keyedAlpha,
                      const PaletteSlots& palette) {
    KeyedPicture keyed{PictureSurface(shown.width(), shown.height()), {}, 0};
    const ColorValue hole = colorInNoSlot(palette);
    PaletteCoverage& coverage = keyed.coverage;
    std::size_t at = 0;
    for (int y = 0; y < shown.height(); ++y) {
        const std::span<const ColorValue> row = shown.row(y);
        for (int x = 0; x < shown.width(); ++x) {
            const ColorValue color = row[static_cast<std::size_t>(x)];
            if (!opaqueAt(keyedAlpha, at++)) {
                keyed.picture.setPixel(x, y, hole);
                ++keyed.transparentPixels;
                continue;
            }
            keyed.picture.setPixel(x, y, color);
            // The planes' test order: when two slots share a colour the earlier one counts.
            if (color == palette.black) {
                ++coverage.black;
            } else if (color == palette.lightGray) {
                ++coverage.lightGray;
            } else if (color == palette.darkGray) {
                ++coverage.darkGray;
            } else if (color == palette.white) {
                ++coverage.white;
            } else {
                ++coverage.unmatched;
                if (!coverage.firstUnmatched) coverage.firstUnmatched = UnmatchedPixel{x, y, color};
                coverage.unmatchedColors.push_back(color);
            }
        }
    }
    std::vector<ColorValue>& colors = coverage.unmatchedColors;
    std::sort(colors.begin(), colors.end());
    colors.erase(std::unique(colors.begin(), colors.end()), colors.end());
    return keyed;
}

std::optional<ColorValue> likelyKey(const PictureSurface& stored,
                                    std::span<const std::uint8_t> alpha) {
    std::vector<ColorValue> border;
    const int width = stored.width();
    const int height = stored.height();
    for (int y = 0; y < height; ++y) {
        const bool edgeRow = y == 0 || y == height - 1;
        for (int x = 0; x < width; ++x) {
            if (!edgeRow && x != 0 && x != width - 1) {
                x = width - 2;  // straight to the right edge
                continue;
            }
            const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                   static_cast<std::size_t>(x);
            if (opaqueAt(alpha, at)) border.push_back(stored.Point(x, y));
        }
    }
    return mostFrequent(std::move(border));
}

KeyedAutodetect autodetectForKind(const PictureSurface& shown, const PictureSurface& stored,
                                  std::span<const std::uint8_t> keyedAlpha, SpriteKind kind,
                                  bool nearest, bool keyGiven) {
    const bool masked = kind == SpriteKind::GraphlibMasked;
    KeyedAutodetect outcome;
    int colors = 0;
    if (nearest) {
        outcome.detected = autodetectByFrequency(stored, keyedAlpha);
        colors = outcome.detected.pictureColors;
        // Every other colour moves to one of the four, so none is left out.
        outcome.detected.pictureColors = outcome.detected.distinctColors;
    } else {
        // A masked picture whose every pixel is opaque keeps the windows' scan, to the byte.
        outcome.detected = masked && anyTransparent(keyedAlpha)
                               ? autodetectOpaque(shown, keyedAlpha)
                               : autodetectPalette(shown);
        colors = outcome.detected.pictureColors;
    }
    // With fewer colours one colour lands in two slots and its pixels get the wrong grey.
    if (outcome.detected.distinctColors < 4) {
        outcome.refusal = KeyedAutodetect::Refusal::TooFewColors;
        outcome.colors = outcome.detected.distinctColors;
        return outcome;
    }
    if (colors <= 4) return outcome;
    // A fifth colour of a masked picture may be its key: in a slot it would be drawn opaque.
    if (masked && !keyGiven) outcome.likelyKey = likelyKey(stored, keyedAlpha);
    // The nearest matching folds extra colours into the four; only a key must not be folded.
    if (nearest && !outcome.likelyKey) return outcome;
    outcome.refusal = KeyedAutodetect::Refusal::TooManyColors;
    outcome.colors = colors;
    return outcome;
}

std::optional<ColorValue> mostFrequentUnmatched(const PictureSurface& picture,
                                                const PaletteSlots& palette) {
    std::vector<ColorValue> unmatched;
    for (int y = 0; y < picture.height(); ++y) {
        for (const ColorValue color : picture.row(y)) {
            if (!inPalette(color, palette)) unmatched.push_back(color);
        }
    }
    return mostFrequent(std::move(unmatched));
}

}  // namespace grivane
