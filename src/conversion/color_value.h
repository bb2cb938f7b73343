// ColorValue: a colour as the picture box and the palette swatches hold it.
#pragma once

#include <cstdint>

namespace grivane {

// Laid out as 0x00BBGGRR, red in the low byte. Colours are compared as whole integers.
using ColorValue = std::int32_t;

// What sampling outside the picture returns; no palette colour of the program's own is -1.
inline constexpr ColorValue kNoColor = -1;

constexpr ColorValue colorFromRgb(int red, int green, int blue) {
    return static_cast<ColorValue>((blue & 0xFF) << 16 | (green & 0xFF) << 8 | (red & 0xFF));
}
constexpr int redOf(ColorValue color) { return color & 0xFF; }
constexpr int greenOf(ColorValue color) { return (color >> 8) & 0xFF; }
constexpr int blueOf(ColorValue color) { return (color >> 16) & 0xFF; }

}  // namespace grivane
