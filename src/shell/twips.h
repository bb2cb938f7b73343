// Twips to pixels: every design position and size is given in twips, drawn at 15 to the pixel.
#pragma once

#include <QRect>

namespace grivane {

// Fixed, whatever the screen's real resolution; the window group counts its gaps with it too.
inline constexpr int kTwipsPerPixel = 15;

// Rounds to the nearest pixel, halves away from zero; design values are whole pixels anyway.
constexpr int twips(int value) {
    return value >= 0 ? (value + kTwipsPerPixel / 2) / kTwipsPerPixel
                      : -((-value + kTwipsPerPixel / 2) / kTwipsPerPixel);
}

constexpr int pixelsToTwips(int pixels) { return pixels * kTwipsPerPixel; }

constexpr QRect twipsRect(int left, int top, int width, int height) {
    return QRect(twips(left), twips(top), twips(width), twips(height));
}

}  // namespace grivane
