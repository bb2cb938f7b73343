// The Genlib, Graphlib and masked Graphlib layouts; docs/formats.md has every byte.
#include "conversion/sprite_layouts.h"

#include "conversion/plane_set.h"

#include <cstring>

namespace grivane {

SpriteGeometry spriteGeometry(SpriteKind kind, int width, int height) {
    const int group = groupSize(kind);
    const int padded = paddedWidth(width, group);
    return {width, height, padded, padded / group};
}

Sprite buildSprite(SpriteKind kind, const PictureView& picture, const PaletteSlots& palette,
                   PlanePath path) {
    Sprite sprite;
    sprite.kind = kind;
    sprite.geometry = spriteGeometry(kind, picture.width(), picture.height());
    const SpriteGeometry& geometry = sprite.geometry;
    const auto height = static_cast<std::size_t>(geometry.height);
    const auto bytesPerRow = static_cast<std::size_t>(geometry.paddedWidth / 8);
    std::vector<std::uint8_t>& bytes = sprite.bytes;
    PlaneTarget target;
    target.groupsPerRow = geometry.paddedWidth / 8;

    if (kind == SpriteKind::Genlib) {
        // H, Ww, then per row and 16-pixel group the dark and the light big-endian word.
        bytes.assign(2 + 2 * bytesPerRow * height, 0);
        bytes[0] = static_cast<std::uint8_t>(geometry.height);
        bytes[1] = static_cast<std::uint8_t>(geometry.groupsPerRow);
        target.dark = bytes.data() + 2;
        target.light = bytes.data() + 4;
        target.rowStride = 2 * bytesPerRow;
        target.wordPairs = true;
        sprite.coverage = buildPlanes(picture, palette, target, path);
        return sprite;
    }

    // Two sprites, light then dark, each a header of two big-endian words (height, bytes per
    // row) and its plane; the masked kind puts its own copy of the mask after each plane.
    const bool masked = kind == SpriteKind::GraphlibMasked;
    const std::size_t planeSize = bytesPerRow * height;
    const std::size_t spriteSize = 4 + (masked ? 2 : 1) * planeSize;
    bytes.assign(2 * spriteSize, 0);
    for (const std::size_t header : {std::size_t{0}, spriteSize}) {
        bytes[header + 1] = static_cast<std::uint8_t>(geometry.height);
        bytes[header + 3] = static_cast<std::uint8_t>(geometry.groupsPerRow);
    }
    target.light = bytes.data() + 4;
    target.dark = bytes.data() + spriteSize + 4;
    target.mask = masked ? bytes.data() + 4 + planeSize : nullptr;
    target.rowStride = bytesPerRow;
    sprite.coverage = buildPlanes(picture, palette, target, path);
    if (masked && planeSize > 0)
        std::memcpy(bytes.data() + spriteSize + 4 + planeSize, target.mask, planeSize);
    return sprite;
}

std::vector<std::uint8_t> spriteBytes(SpriteKind kind, const PictureSurface& picture,
                                      const PaletteSlots& palette) {
    return buildSprite(kind, picture, palette).bytes;
}

}  // namespace grivane
