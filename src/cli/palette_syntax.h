// The -p palette syntax: four RRGGBB colours, White first, to PaletteSlots.
#pragma once

#include "conversion/palette_slots.h"

#include <string>
#include <string_view>
#include <variant>

namespace grivane {

// "WHITE,LIGHT,DARK,BLACK", each six hexadecimal digits red first as on the web, an optional
// leading '#', either case, nothing else (no blanks). On error the words say what is wrong,
// without the option or the program name.
std::variant<PaletteSlots, std::string> parsePalette(std::string_view text);

}  // namespace grivane
