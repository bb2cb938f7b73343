// PreviewPicture: the sprite as it will look, at twice its size, every stray pixel in red.
#include "preview/preview_picture.h"

#include "conversion/preview.h"
#include "conversion/sprite_layouts.h"
#include "conversion/transparency_key.h"

#include <cstdint>

namespace grivane {

namespace {

constexpr QRgb kRed = 0xFFFF0000;
constexpr QRgb kCheckLight = 0xFFFFFFFF;
constexpr QRgb kCheckDark = 0xFFDDDDDD;
constexpr int kScale = 2;

// The coverage report's rule: a pixel matches when it equals one of the four slots.
bool inPalette(ColorValue color, const PaletteSlots& palette) {
    return color == palette.white || color == palette.lightGray || color == palette.darkGray ||
           color == palette.black;
}

}  // namespace

PreviewPicture drawPreview(const PictureSurface& picture, const PaletteSlots& palette,
                           SpriteKind kind) {
    PreviewPicture preview;
    if (picture.isEmpty()) return preview;
    const std::optional<PreviewImage> sprite =
        decodeSprite(kind, spriteBytes(kind, picture, palette));
    if (!sprite) return preview;  // the layouts always read back; nothing to show otherwise
    // A masked sprite's key is the colour in no slot that most pixels have: it is meant to be
    // transparent, as the command line takes it. Only the other colours are strays.
    const std::optional<ColorValue> key =
        kind == SpriteKind::GraphlibMasked ? mostFrequentUnmatched(picture, palette) : std::nullopt;
    const auto isStray = [&](ColorValue color) {
        return !inPalette(color, palette) && color != key;
    };

    preview.image = QImage(sprite->width * kScale, sprite->height * kScale, QImage::Format_RGB32);
    for (int y = 0; y < sprite->height; ++y) {
        const std::uint32_t* spriteRow =
            sprite->pixels.data() + static_cast<std::size_t>(y) * sprite->width;
        auto* top = reinterpret_cast<QRgb*>(preview.image.scanLine(y * kScale));
        auto* bottom = reinterpret_cast<QRgb*>(preview.image.scanLine(y * kScale + 1));
        for (int x = 0; x < sprite->width; ++x) {
            QRgb shown = spriteRow[x];
            if (x < picture.width() && isStray(picture.Point(x, y))) {
                shown = kRed;
                ++preview.unmatchedPixels;
            } else if (qAlpha(shown) == 0) {
                // A sprite pixel is 2 x 2 screen pixels, so a 4 x 4 square is 2 x 2 of them.
                shown = (x / 2 + y / 2) % 2 == 0 ? kCheckLight : kCheckDark;
            }
            top[x * kScale] = top[x * kScale + 1] = shown;
            bottom[x * kScale] = bottom[x * kScale + 1] = shown;
        }
    }
    return preview;
}

QString previewCountLine(const PreviewPicture& preview) {
    if (preview.image.isNull()) return QStringLiteral("No picture.");
    if (preview.unmatchedPixels == 0) return QStringLiteral("All pixels match the palette.");
    if (preview.unmatchedPixels == 1) return QStringLiteral("1 pixel matches no palette colour.");
    return QStringLiteral("%1 pixels match no palette colour.").arg(preview.unmatchedPixels);
}

}  // namespace grivane
