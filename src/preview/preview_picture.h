// PreviewPicture: the sprite as it will look, zoomed to fit, every stray pixel in red.
#pragma once

#include "conversion/palette_slots.h"
#include "conversion/picture_surface.h"
#include "conversion/sprite_kind.h"

#include <QImage>
#include <QString>

namespace grivane {

// The sprite is the picture converted to the bytes of its kind and read back, so it shows
// exactly what the library will draw, padding columns included: White FFFFFF, Light Gray
// AAAAAA, Dark Gray 555555, Black 000000, and a masked sprite's transparent pixels as a
// checkerboard of 4 x 4 screen-pixel squares, FFFFFF and DDDDDD, from the top left, whatever
// the scale. Every pixel of the picture whose colour is in no palette slot is pure red FF0000
// instead: it is the one that silently turned White or transparent. A masked sprite's key, the
// colour in no slot of the most pixels, is no stray: its pixels show as the checkerboard, as
// they will draw. Sprite pixel (x, y) is the square of scale x scale image pixels from
// (scale * x, scale * y).
struct PreviewPicture {
    QImage image;             // the sprite at scale times its size; null with no picture
    int scale = 0;            // 0 with no picture
    int unmatchedPixels = 0;  // the stray pixels: of a colour in no slot, and not the key
};

// The largest whole scale, 2 at least, at which a sprite of width x height pixels (its padded
// width) fits the preview's 480 x 256: 16 for 16 x 16, 2 for the largest picture.
int previewScale(int width, int height);

PreviewPicture drawPreview(const PictureSurface& picture, const PaletteSlots& palette,
                           SpriteKind kind);

// "All pixels match the palette.", "1 pixel matches no palette colour.", "N pixels match no
// palette colour.", or "No picture." when the preview has none.
QString previewCountLine(const PreviewPicture& preview);

}  // namespace grivane
