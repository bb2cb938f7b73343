// Colour autodetection: one scan over the picture that keeps four sorted candidates.
#include "conversion/autodetect.h"

#include "conversion/nearest_match.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <utility>
#include <vector>

namespace grivane {

namespace {

// Candidates 1 to 4 (indices 0 to 3) are kept in descending numeric order by bubbling the
// newly written one upwards; the steps run from the highest index down, as each rule lists them.
void sortDown(std::array<ColorValue, 4>& candidates, int lastIndex) {
    for (int k = lastIndex; k >= 1; --k) {
        if (candidates[k - 1] < candidates[k]) std::swap(candidates[k - 1], candidates[k]);
    }
}

std::vector<ColorValue> allPixels(const PictureSurface& picture) {
    std::vector<ColorValue> pixels;
    pixels.reserve(static_cast<std::size_t>(picture.width()) *
                   static_cast<std::size_t>(picture.height()));
    for (int y = 0; y < picture.height(); ++y) {
        const std::span<const ColorValue> row = picture.row(y);
        pixels.insert(pixels.end(), row.begin(), row.end());
    }
    return pixels;
}

// Once rule C has fired the four candidates are distinct. A picture of exactly four colours,
// the usual case, is told by one cheap pass; only a picture of more is sorted to count them.
int countPictureColors(const PictureSurface& picture, const std::array<ColorValue, 4>& candidates) {
    bool onlyCandidates = true;
    for (int y = 0; y < picture.height() && onlyCandidates; ++y) {
        for (ColorValue color : picture.row(y)) {
            onlyCandidates = onlyCandidates && (color == candidates[0] || color == candidates[1] ||
                                                color == candidates[2] || color == candidates[3]);
        }
    }
    if (onlyCandidates) return 4;
    std::vector<ColorValue> pixels = allPixels(picture);
    std::sort(pixels.begin(), pixels.end());
    return static_cast<int>(std::unique(pixels.begin(), pixels.end()) - pixels.begin());
}

}  // namespace

AutodetectResult autodetectPalette(const PictureSurface& picture) {
    const ColorValue first = picture.Point(0, 0);
    std::array<ColorValue, 4> candidates{first, first, first, first};
    int colorsBeyondFirst = 0;  // 0, 1 or 2: rule C never raises it
    bool ruleCFired = false;

    const int width = picture.width();
    for (int x = 0; x < width; ++x) {
        const int height = picture.height();
        for (int y = 0; y < height; ++y) {
            const ColorValue p = picture.Point(x, y);
            bool taken = false;  // at most one rule acts on one pixel
            if (!taken && candidates[0] == candidates[1] && p != candidates[1]) {
                candidates[1] = p;
                colorsBeyondFirst = 1;
                taken = true;
                sortDown(candidates, 1);
            }
            if (!taken && colorsBeyondFirst == 1 && p != candidates[0] && p != candidates[1]) {
                candidates[2] = p;
                colorsBeyondFirst = 2;
                taken = true;
                sortDown(candidates, 2);
            }
            // Each later colour outside the top three overwrites candidate 4, losing what it held.
            if (!taken && colorsBeyondFirst == 2 && p != candidates[0] && p != candidates[1] &&
                p != candidates[2]) {
                candidates[3] = p;
                ruleCFired = true;
                taken = true;
                sortDown(candidates, 3);
            }
        }
    }

    AutodetectResult result;
    result.palette = {candidates[0], candidates[1], candidates[2], candidates[3]};
    // Each rule fires first on the first pixel of the next new colour, so the rules that fired
    // count the distinct colours, four meaning four or more.
    result.distinctColors = 1 + colorsBeyondFirst + (ruleCFired ? 1 : 0);
    result.pictureColors =
        ruleCFired ? countPictureColors(picture, candidates) : result.distinctColors;
    return result;
}

AutodetectResult autodetectByFrequency(const PictureSurface& stored,
                                       std::span<const std::uint8_t> alpha) {
    std::vector<ColorValue> pixels;
    pixels.reserve(static_cast<std::size_t>(stored.width()) *
                   static_cast<std::size_t>(stored.height()));
    std::size_t at = 0;
    for (int y = 0; y < stored.height(); ++y) {
        for (ColorValue color : stored.row(y)) {
            const int pixelAlpha = at < alpha.size() ? alpha[at] : 255;
            ++at;
            if (pixelAlpha >= kNearestOpaqueAlpha) pixels.push_back(color);
        }
    }
    std::sort(pixels.begin(), pixels.end());
    struct Counted {
        ColorValue color;
        std::size_t count;
    };
    std::vector<Counted> counted;
    for (std::size_t i = 0; i < pixels.size();) {
        std::size_t end = i;
        while (end < pixels.size() && pixels[end] == pixels[i]) ++end;
        counted.push_back({pixels[i], end - i});
        i = end;
    }
    const std::size_t kept = std::min<std::size_t>(counted.size(), 4);
    std::partial_sort(counted.begin(), counted.begin() + static_cast<std::ptrdiff_t>(kept),
                      counted.end(), [](const Counted& a, const Counted& b) {
                          return a.count != b.count ? a.count > b.count : a.color > b.color;
                      });

    std::array<ColorValue, 4> chosen{};
    for (std::size_t i = 0; i < kept; ++i) chosen[i] = counted[i].color;
    // Lightest first. An insertion sort of at most four: std::sort here trips GCC 12's bounds
    // warning, which cannot see that `kept` is at most four.
    for (std::size_t i = 1; i < kept; ++i)
        for (std::size_t j = i; j > 0 && chosen[j - 1] < chosen[j]; --j)
            std::swap(chosen[j - 1], chosen[j]);
    for (std::size_t i = kept; i < chosen.size() && kept > 0; ++i) chosen[i] = chosen[kept - 1];

    AutodetectResult result;
    result.palette = {chosen[0], chosen[1], chosen[2], chosen[3]};
    result.distinctColors = static_cast<int>(kept);
    result.pictureColors = static_cast<int>(counted.size());
    return result;
}

}  // namespace grivane
