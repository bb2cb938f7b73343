// grivane-convert's nearest-colour words and the stored colours they are about.
#include "cli/color_matching.h"

#include <cstdio>

namespace grivane {

namespace {

// RRGGBB, red first as -p takes it.
std::string webColor(ColorValue color) {
    // Two hex digits for each of the three channels and the closing NUL make 7 characters; red
    // 255, green 128, blue 0 gives FF8000.
    char text[7];
    std::snprintf(text, sizeof text, "%02X%02X%02X", redOf(color), greenOf(color), blueOf(color));
    return text;
}

}  // namespace

StoredPicture storedPicture(const RgbaPixels& pixels) {
    StoredPicture stored{PictureSurface(pixels.width, pixels.height), {}};
    // The sizes are widened before they are multiplied, so the product is not computed in int. The
    // loops below then add one alpha a pixel, row by row: in a picture 10 pixels wide, the pixel
    // at 3,2 has its alpha at 2 * 10 + 3 = 23.
    stored.alpha.reserve(static_cast<std::size_t>(pixels.width) *
                         static_cast<std::size_t>(pixels.height));
    for (int y = 0; y < pixels.height; ++y) {
        for (int x = 0; x < pixels.width; ++x) {
            stored.colors.setPixel(x, y, pixels.colorAt(x, y));
            stored.alpha.push_back(pixels.alphaAt(x, y));
        }
    }
    return stored;
}

std::optional<std::string> unmatchedWarning(SpriteKind kind, const PaletteCoverage& coverage,
                                            bool keyGiven) {
    if (coverage.unmatched == 0 || !coverage.firstUnmatched) return std::nullopt;
    const bool keyed = kind == SpriteKind::GraphlibMasked && keyGiven;
    // At most one of keyed and masked is true, and both are false for the plain kinds. With
    // masked, a single stray colour is taken for the transparent one and draws no words.
    const bool masked = kind == SpriteKind::GraphlibMasked && !keyGiven;
    const std::size_t colors = coverage.unmatchedColors.size();
    if (masked && colors < 2) return std::nullopt;
    const bool one = coverage.unmatched == 1;
    // Twelve strays of three colours, masked and without a key, start "12 pixels of 3 colours
    // match"; one stray of a plain kind starts "1 pixel matches".
    std::string text = std::to_string(coverage.unmatched) + (one ? " pixel" : " pixels");
    if (masked) text += " of " + std::to_string(colors) + " colours";
    text +=
        one ? " matches no palette colour and becomes " : " match no palette colour and become ";
    text += masked || keyed ? "transparent" : "White";
    const UnmatchedPixel& first = *coverage.firstUnmatched;
    text += " (the first at " + std::to_string(first.x) + "," + std::to_string(first.y) + " is " +
            webColor(first.color) + ")";
    return text;
}

std::string movedPixelsText(int moved) {
    return " " + std::to_string(moved) + (moved == 1 ? " pixel" : " pixels") +
           " moved to the nearest palette colour";
}

std::string tooManyColorsReason(int colors) {
    return std::to_string(colors) +
           " colours found; autodetection needs exactly four; give the palette with -p, or add "
           "--nearest";
}

std::string keyNeededReason(int colors, ColorValue likelyKey) {
    return std::to_string(colors) +
           " colours found; for a masked sprite name the transparent one with --key RRGGBB (the "
           "border is mostly " +
           webColor(likelyKey) + ")";
}

}  // namespace grivane
