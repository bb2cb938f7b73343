// The -p palette syntax, parsed by hand: the standard library only, so it can be fuzzed alone.
#include "cli/palette_syntax.h"

#include "conversion/palette_file.h"

#include <array>
#include <optional>

namespace grivane {

// Cuts the text at its commas, each part going through parseWebColor into the next slot, and stops
// at the first fault.
std::variant<PaletteSlots, std::string> parsePalette(std::string_view text) {
    std::array<ColorValue, 4> colors{};
    std::size_t count = 0;
    for (;;) {
        const std::size_t comma = text.find(',');
        const std::string_view part = text.substr(0, comma);
        // Asked before the part is parsed, so that colors is never written past its end: a comma
        // after the fourth colour starts a fifth, empty part, told as "got more".
        if (count == colors.size()) {
            return std::string("expected four colours WHITE,LIGHT,DARK,BLACK, got more");
        }
        const std::optional<ColorValue> color = parseWebColor(part);
        if (!color) return "'" + std::string(part) + "' is not a colour RRGGBB";
        colors[count++] = *color;
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    if (count != colors.size()) {
        return "expected four colours WHITE,LIGHT,DARK,BLACK, got " + std::to_string(count);
    }
    return PaletteSlots{colors[0], colors[1], colors[2], colors[3]};
}

}  // namespace grivane
