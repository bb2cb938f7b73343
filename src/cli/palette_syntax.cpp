// The -p palette syntax, parsed by hand: the standard library only, so it can be fuzzed alone.
#include "cli/palette_syntax.h"

#include <array>
#include <optional>

namespace grivane {

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// RRGGBB on the command line, 0x00BBGGRR inside.
std::optional<ColorValue> parseColor(std::string_view text) {
    if (text.starts_with('#')) text.remove_prefix(1);
    if (text.size() != 6) return std::nullopt;
    std::array<int, 3> channels{};
    for (std::size_t i = 0; i < 3; ++i) {
        const int high = hexDigit(text[2 * i]);
        const int low = hexDigit(text[2 * i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        channels[i] = high * 16 + low;
    }
    return colorFromRgb(channels[0], channels[1], channels[2]);
}

}  // namespace

std::variant<PaletteSlots, std::string> parsePalette(std::string_view text) {
    std::array<ColorValue, 4> colors{};
    std::size_t count = 0;
    for (;;) {
        const std::size_t comma = text.find(',');
        const std::string_view part = text.substr(0, comma);
        if (count == colors.size()) {
            return std::string("expected four colours WHITE,LIGHT,DARK,BLACK, got more");
        }
        const std::optional<ColorValue> color = parseColor(part);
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
