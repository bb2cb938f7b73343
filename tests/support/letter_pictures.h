// Small pictures drawn in letters, one per pixel, for tests of palettes and keys: W L D B the
// default greys, M magenta (the usual key colour), S a stray colour, '.' a pixel of alpha 0.
#pragma once

#include <cstdint>

namespace grivane::test {

struct LetterPixel {
    int red = 0;
    int green = 0;
    int blue = 0;
    int alpha = 255;
};

constexpr LetterPixel letterPixel(char letter) {
    switch (letter) {
        case 'W':
            return {255, 255, 255};
        case 'L':
            return {192, 192, 192};
        case 'D':
            return {128, 128, 128};
        case 'B':
            return {0, 0, 0};
        case 'M':
            return {255, 0, 255};
        case 'S':
            return {0x12, 0x34, 0x56};
        default:
            return {0, 0, 0, 0};
    }
}

}  // namespace grivane::test
