// PaletteSlots: the four reference colours that map picture colours to grey levels.
#pragma once

#include "conversion/color_value.h"

namespace grivane {

struct PaletteSlots {
    ColorValue white = 0x00FFFFFF;
    ColorValue lightGray = 0x00C0C0C0;
    ColorValue darkGray = 0x00808080;
    ColorValue black = 0x00000000;

    static constexpr PaletteSlots defaults() { return {}; }
    bool operator==(const PaletteSlots&) const = default;
};

}  // namespace grivane
