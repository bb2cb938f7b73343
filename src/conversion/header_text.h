// The self-contained C header form: a sprite's BIN bytes as an array with its size macros.
#pragma once

#include "conversion/sprite_kind.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace grivane {

// The picture's size in pixels, before the rows were padded to whole groups.
struct PictureSize {
    int width = 0;
    int height = 0;
};

// bytes are the sprite's BIN bytes of the given kind, exactly as the file holds them. The
// header declares them as `static const unsigned char NAME[]`, with NAME_WIDTH, NAME_HEIGHT,
// NAME_SIZE and, for both Graphlib kinds, NAME_light and NAME_dark pointing at the two sprites.
// Lines end in LF; the name is used verbatim (the caller warns when it is no identifier), and
// the include guard is made from it. docs/formats.md shows a whole header.
std::string headerText(SpriteKind kind, std::span<const std::uint8_t> bytes, PictureSize size,
                       std::string_view name);

// The include guard for a name: GRIVANE_, the name's letters and digits in upper case with
// every other run of characters as one '_', then _H ("hero-walk" gives GRIVANE_HERO_WALK_H).
std::string includeGuard(std::string_view name);

}  // namespace grivane
