// Grey levels back to the palette's colours, and several sprites laid out in rows.
#include "conversion/reverse_picture.h"

#include "conversion/plane_set.h"

#include <algorithm>
#include <array>

namespace grivane {

// Checks that a palette keeps the grey levels apart, and paints sprites into one picture in that
// palette. layOutSprites first goes over the sprites to settle the cut width and the cell size,
// refuses a picture over the pixel limit before making it, then copies sprite after sprite into
// its cell, turning levels into slot colours. It does not check the palette itself, so whether the
// picture can convert back rests on reversePaletteProblem. Both functions report a refusal as a
// message.
std::optional<std::string> reversePaletteProblem(SpriteKind kind, const PaletteSlots& palette,
                                                 ColorValue transparentLoadsAs) {
    const std::array<ColorValue, 4> slots = {palette.white, palette.lightGray, palette.darkGray,
                                             palette.black};
    for (std::size_t i = 0; i < slots.size(); ++i) {
        // Starting past i compares each pair of slots once and no slot with itself.
        for (std::size_t j = i + 1; j < slots.size(); ++j) {
            if (slots[i] == slots[j]) {
                return std::string(
                    "the palette's four colours must differ, or two grey levels would come "
                    "back as one");
            }
        }
    }
    if (kind == SpriteKind::GraphlibMasked &&
        std::find(slots.begin(), slots.end(), transparentLoadsAs) != slots.end()) {
        return std::string(
            "a palette colour is the one transparent pixels are read as, so they would come "
            "back opaque");
    }
    return std::nullopt;
}

std::variant<PictureSurface, std::string> layOutSprites(const std::vector<SpriteImage>& sprites,
                                                        SpriteKind kind,
                                                        const PaletteSlots& palette,
                                                        SpriteLayout layout, WorkMeter* meter) {
    const int group = groupSize(kind);
    int cellWidth = 0;
    int cellHeight = 0;
    for (std::size_t i = 0; i < sprites.size(); ++i) {
        const SpriteImage& sprite = sprites[i];
        // The layout is a copy, so a width set here carries over to the sprites after this one:
        // when none was asked for, the first pictureWidth that is not 0 becomes the cut width for
        // the rest.
        if (layout.width == 0) layout.width = sprite.pictureWidth;
        // With a group of 8 and a padded width of 24, widths 17 to 24 pass; 16 would lose a whole
        // group.
        if (layout.width != 0 &&
            (layout.width <= sprite.width - group || layout.width > sprite.width)) {
            return "-w " + std::to_string(layout.width) + " is not in the last group of sprite " +
                   std::to_string(i) + ", which is " + std::to_string(sprite.width) +
                   " pixels wide: give " + std::to_string(std::max(sprite.width - group + 1, 1)) +
                   " to " + std::to_string(sprite.width);
        }
        cellWidth = std::max(cellWidth, layout.width != 0 ? layout.width : sprite.width);
        cellHeight = std::max(cellHeight, sprite.height);
    }
    const int count = static_cast<int>(sprites.size());
    const int columns = layout.columns > 0 ? std::min(layout.columns, count) : count;
    // Rounds up: 5 sprites in 2 columns give (5 + 2 - 1) / 2 = 3 rows. No sprites give 0 columns,
    // which must not be divided by.
    const int rows = columns > 0 ? (count + columns - 1) / columns : 0;

    // Cells of the largest sprite can make a picture larger than the sprites themselves.
    if (static_cast<std::size_t>(columns) * static_cast<std::size_t>(cellWidth) *
            static_cast<std::size_t>(rows) * static_cast<std::size_t>(cellHeight) >
        kMaxSpritePixels) {
        return "the picture would be " + std::to_string(columns * cellWidth) + "x" +
               std::to_string(rows * cellHeight) + " pixels, more than " +
               std::to_string(kMaxSpritePixels) + "; give --columns";
    }
    const ColorValue nothing = kind == SpriteKind::GraphlibMasked ? kNoColor : palette.white;
    // Indexed by level, so the order must follow the level numbers, with the place after Black for
    // transparent pixels.
    const std::array<ColorValue, 5> colors = {palette.white, palette.lightGray, palette.darkGray,
                                              palette.black, kNoColor};
    PictureSurface picture(columns * cellWidth, rows * cellHeight, nothing);
    beginWork(meter, "sprites laid out", sprites.size());
    for (int i = 0; i < count; ++i) {
        reachWork(meter, static_cast<std::uint64_t>(i));
        const SpriteImage& sprite = sprites[static_cast<std::size_t>(i)];
        // With 2 columns, sprite 3 goes to column 3 % 2 = 1 of row 3 / 2 = 1.
        const int left = i % columns * cellWidth;
        const int top = i / columns * cellHeight;
        // Leaves out the padding columns to the right of a cut width, which would run into the
        // next cell.
        const int width = std::min(sprite.width, cellWidth);
        for (int y = 0; y < sprite.height; ++y) {
            for (int x = 0; x < width; ++x) {
                picture.setPixel(left + x, top + y, colors[sprite.levelAt(x, y)]);
            }
        }
    }
    reachWork(meter, sprites.size());
    return picture;
}

}  // namespace grivane
