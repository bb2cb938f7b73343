// The preview: a BIN sprite decoded back to the pixels it will show.
#pragma once

#include "conversion/sprite_kind.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace grivane {

// Pixels as 0xAARRGGBB (the order image libraries take): White FFFFFF, Light Gray AAAAAA,
// Dark Gray 555555, Black 000000, all opaque; a masked sprite's mask-0 pixels fully transparent.
struct PreviewImage {
    int width = 0;  // the padded width stored in the sprite
    int height = 0;
    std::vector<std::uint32_t> pixels;  // row by row from the top
};

// Decodes the bytes of a BIN sprite file of the given kind; nothing when they are no such file.
std::optional<PreviewImage> decodeSprite(SpriteKind kind, std::span<const std::uint8_t> bytes);

}  // namespace grivane
