// Pictures for the conversion tests: drawn as rows of letters, or random from a fixed seed.
#pragma once

#include "conversion/palette_slots.h"
#include "conversion/picture_surface.h"

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace grivane::test {

// A colour that is in no default slot.
inline constexpr ColorValue kOther = 0x00123456;

// 'W', 'L', 'D', 'B' are the default slots' colours; any other letter is kOther.
inline ColorValue colorOf(char letter) {
    const PaletteSlots slots = PaletteSlots::defaults();
    switch (letter) {
        case 'W':
            return slots.white;
        case 'L':
            return slots.lightGray;
        case 'D':
            return slots.darkGray;
        case 'B':
            return slots.black;
        default:
            return kOther;
    }
}

inline PictureSurface drawPicture(const std::vector<std::string>& rows) {
    const int width = rows.empty() ? 0 : static_cast<int>(rows.front().size());
    PictureSurface picture(width, static_cast<int>(rows.size()));
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < width; ++x) picture.setPixel(x, y, colorOf(rows[y][x]));
    }
    return picture;
}

inline PictureSurface filledPicture(int width, int height, char letter) {
    return PictureSurface(width, height, colorOf(letter));
}

// Mostly palette colours, with a share of kOther so that masked sprites get transparent pixels.
inline PictureSurface randomPicture(std::mt19937& random, int width, int height) {
    static constexpr char kLetters[] = "WLDBWLDB.";
    std::uniform_int_distribution<int> pick(0, 8);
    PictureSurface picture(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) picture.setPixel(x, y, colorOf(kLetters[pick(random)]));
    }
    return picture;
}

inline std::vector<std::uint8_t> bytesOf(std::initializer_list<int> values) {
    std::vector<std::uint8_t> bytes;
    for (const int value : values) bytes.push_back(static_cast<std::uint8_t>(value));
    return bytes;
}

}  // namespace grivane::test
