// PreviewPicture: the sprite as it will look, zoomed to fit, every stray pixel in red.
#include "preview/preview_picture.h"

#include "conversion/preview.h"
#include "conversion/sprite_layouts.h"
#include "conversion/transparency_key.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace grivane {

namespace {

constexpr QRgb kRed = 0xFFFF0000;
constexpr QRgb kCheckLight = 0xFFFFFFFF;
constexpr QRgb kCheckDark = 0xFFDDDDDD;
constexpr int kMinScale = 2;
constexpr int kAreaWidth = 480;
constexpr int kAreaHeight = 256;
constexpr int kSquare = 4;  // the checkerboard's, in screen pixels
constexpr QRgb kTransparent = 0;

// The coverage report's rule: a pixel matches when it equals one of the four slots.
bool inPalette(ColorValue color, const PaletteSlots& palette) {
    return color == palette.white || color == palette.lightGray || color == palette.darkGray ||
           color == palette.black;
}

// One screen row of a sprite row: each sprite pixel scale screen pixels wide, the transparent
// ones in the checkerboard's squares, which start light in the rows of parity 0.
void drawScreenRow(QRgb* line, const std::vector<QRgb>& shown, int scale, int parity) {
    for (std::size_t x = 0; x < shown.size(); ++x, line += scale) {
        if (shown[x] != kTransparent) {
            std::fill_n(line, scale, shown[x]);
            continue;
        }
        const int left = static_cast<int>(x) * scale;
        for (int i = 0; i < scale; ++i) {
            line[i] = ((left + i) / kSquare + parity) % 2 == 0 ? kCheckLight : kCheckDark;
        }
    }
}

}  // namespace

int previewScale(int width, int height) {
    if (width <= 0 || height <= 0) return kMinScale;
    return std::max(kMinScale, std::min(kAreaWidth / width, kAreaHeight / height));
}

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

    const int scale = previewScale(sprite->width, sprite->height);
    preview.scale = scale;
    preview.image = QImage(sprite->width * scale, sprite->height * scale, QImage::Format_RGB32);
    // One sprite row's colours, then its scale screen rows; the checkerboard is laid over the
    // screen pixels, so its squares keep their size at every scale.
    std::vector<QRgb> shown(static_cast<std::size_t>(sprite->width));
    for (int y = 0; y < sprite->height; ++y) {
        const std::uint32_t* spriteRow =
            sprite->pixels.data() + static_cast<std::size_t>(y) * sprite->width;
        for (int x = 0; x < sprite->width; ++x) {
            if (x < picture.width() && isStray(picture.Point(x, y))) {
                shown[x] = kRed;
                ++preview.unmatchedPixels;
            } else {
                shown[x] = qAlpha(spriteRow[x]) == 0 ? kTransparent : spriteRow[x];
            }
        }
        // Within one sprite row, screen rows in squares of the same parity are the same.
        int drawnRow[2] = {-1, -1};
        for (int screenY = y * scale; screenY < (y + 1) * scale; ++screenY) {
            auto* line = reinterpret_cast<QRgb*>(preview.image.scanLine(screenY));
            const int parity = screenY / kSquare % 2;
            if (drawnRow[parity] >= 0) {
                std::copy_n(
                    reinterpret_cast<const QRgb*>(preview.image.constScanLine(drawnRow[parity])),
                    preview.image.width(), line);
            } else {
                drawScreenRow(line, shown, scale, parity);
                drawnRow[parity] = screenY;
            }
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
