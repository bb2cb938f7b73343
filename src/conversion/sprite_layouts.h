// The three sprite layouts: a picture and a palette to the finished BIN bytes or ASM/C text.
#pragma once

#include "conversion/palette_slots.h"
#include "conversion/picture_surface.h"
#include "conversion/sprite_kind.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace grivane {

// Every byte and character of these layouts is described in docs/formats.md. The picture must
// lie within kMaxPictureWidth x kMaxPictureHeight, so that the header counts fit one byte.
// Text lines end in CR LF; the sprite name is used verbatim.

std::vector<std::uint8_t> genlibBytes(const PictureSurface& picture, const PaletteSlots& palette);
std::string genlibText(const PictureSurface& picture, const PaletteSlots& palette,
                       OutputFormat format, std::string_view spriteName);

std::vector<std::uint8_t> graphlibBytes(const PictureSurface& picture, const PaletteSlots& palette);
std::string graphlibText(const PictureSurface& picture, const PaletteSlots& palette,
                         OutputFormat format, std::string_view spriteName);

std::vector<std::uint8_t> graphlibMaskedBytes(const PictureSurface& picture,
                                              const PaletteSlots& palette);
std::string graphlibMaskedText(const PictureSurface& picture, const PaletteSlots& palette,
                               OutputFormat format, std::string_view spriteName);

// The layout of the given kind.
std::vector<std::uint8_t> spriteBytes(SpriteKind kind, const PictureSurface& picture,
                                      const PaletteSlots& palette);
std::string spriteText(SpriteKind kind, const PictureSurface& picture, const PaletteSlots& palette,
                       OutputFormat format, std::string_view spriteName);

}  // namespace grivane
