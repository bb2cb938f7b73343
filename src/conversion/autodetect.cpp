// Colour autodetection: one scan over the picture that keeps four sorted candidates.
#include "conversion/autodetect.h"

#include <array>
#include <utility>

namespace grivane {

namespace {

// Candidates 1 to 4 (indices 0 to 3) are kept in descending numeric order by bubbling the
// newly written one upwards; the steps run from the highest index down, as each rule lists them.
void sortDown(std::array<ColorValue, 4>& candidates, int lastIndex) {
    for (int k = lastIndex; k >= 1; --k) {
        if (candidates[k - 1] < candidates[k]) std::swap(candidates[k - 1], candidates[k]);
    }
}

}  // namespace

AutodetectResult autodetectPalette(const PictureSurface& picture) {
    const ColorValue first = picture.Point(0, 0);
    std::array<ColorValue, 4> candidates{first, first, first, first};
    int coloursBeyondFirst = 0;  // 0, 1 or 2: rule C never raises it
    bool ruleCFired = false;

    const int width = picture.width();
    for (int x = 0; x < width; ++x) {
        const int height = picture.height();
        for (int y = 0; y < height; ++y) {
            const ColorValue p = picture.Point(x, y);
            bool taken = false;  // at most one rule acts on one pixel
            if (!taken && candidates[0] == candidates[1] && p != candidates[1]) {
                candidates[1] = p;
                coloursBeyondFirst = 1;
                taken = true;
                sortDown(candidates, 1);
            }
            if (!taken && coloursBeyondFirst == 1 && p != candidates[0] && p != candidates[1]) {
                candidates[2] = p;
                coloursBeyondFirst = 2;
                taken = true;
                sortDown(candidates, 2);
            }
            // Each later colour outside the top three overwrites candidate 4, losing what it held.
            if (!taken && coloursBeyondFirst == 2 && p != candidates[0] && p != candidates[1] &&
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
    result.distinctColors = 1 + coloursBeyondFirst + (ruleCFired ? 1 : 0);
    return result;
}

}  // namespace grivane
