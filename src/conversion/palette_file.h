// Palette files as paint programs save them, read into colours and written from the slots.
#pragma once

#include "conversion/color_value.h"
#include "conversion/palette_slots.h"
#include "conversion/picture_surface.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace grivane {

// The formats, named by the file's extension: .gpl (the GIMP palette text), .pal (the JASC-PAL
// text, or the binary RIFF PAL; written as JASC-PAL), .act (the 768 bytes of a colour table
// with the optional count and transparent index), .hex (one RRGGBB a line). docs/formats.md
// describes each as read and as written.
enum class PaletteFormat { Gpl, Pal, Act, Hex };

// A colour as the web writes it, RRGGBB with red first: six hexadecimal digits of either case,
// an optional leading '#', nothing else.
std::optional<ColorValue> parseWebColor(std::string_view text);

// The format that a file name's extension names (in any case), or nothing.
std::optional<PaletteFormat> paletteFormatOf(std::string_view fileName);

// Whether a file name's extension (in any case) is .png or .bmp: a picture whose swatches give
// the palette through paletteFromSwatches, once the picture loader has read it.
bool isSwatchPictureName(std::string_view fileName);

// No palette file a paint program writes comes near this; a larger one is refused unread.
inline constexpr std::size_t kMaxPaletteFileBytes = std::size_t{1} << 20;

// A file's colours in file order. The key is the entry named "transparent" or "key" of a .gpl
// file, or the transparent index of an .act file; it is not among the colours.
struct PaletteEntries {
    std::vector<ColorValue> colors;
    std::optional<ColorValue> key;

    bool operator==(const PaletteEntries&) const = default;
};

// The bytes of a file of the format, or what is wrong with them, beginning with the place:
// "line 3: ..." (counted from 1) for the texts, "byte 770: ..." (from 0) for .act and RIFF.
std::variant<PaletteEntries, std::string> readPaletteFile(PaletteFormat format,
                                                          std::span<const std::uint8_t> bytes);

// The first distinct colours of a swatch picture, column by column from the left and each
// column from the top, so that a strip laid out left to right or top to bottom gives its
// swatches in order; pixels of alpha below 128 are passed over. stored holds the colours as the
// file stores them, alpha one value a pixel row by row (pixels beyond it are opaque). At most
// 256 colours are kept.
PaletteEntries paletteFromSwatches(const PictureSurface& stored,
                                   std::span<const std::uint8_t> alpha);

// The slots a file gives: its first four colours White, Light Gray, Dark Gray, Black.
struct FilePalette {
    PaletteSlots palette;
    std::optional<ColorValue> key;
    std::size_t colors = 0;  // how many the file holds; more than four leaves the others unused
};

// Fewer than four colours is an error: "the file holds 3 colours; a palette needs four, White,
// Light Gray, Dark Gray and Black".
std::variant<FilePalette, std::string> paletteFromEntries(const PaletteEntries& entries);

// The palette as a file of the format: the four slots in order White, Light Gray, Dark Gray,
// Black and the key, when there is one, as a fifth entry (named "transparent" in .gpl, the
// transparent index in .act). Reading it back gives the same slots and, for .gpl and .act, the
// same key.
std::vector<std::uint8_t> writePaletteFile(PaletteFormat format, const PaletteSlots& palette,
                                           std::optional<ColorValue> key = std::nullopt);

}  // namespace grivane
