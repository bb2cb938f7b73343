// imageOf: the composed surface as the QImage the picture box paints.
#include "picture/qt_picture_decoder.h"

namespace grivane {

QImage imageOf(const PictureSurface& surface) {
    QImage image(surface.width(), surface.height(), QImage::Format_RGB32);
    for (int y = 0; y < surface.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        const std::span<const ColorValue> row = surface.row(y);
        for (int x = 0; x < surface.width(); ++x) {
            line[x] = qRgb(redOf(row[x]), greenOf(row[x]), blueOf(row[x]));
        }
    }
    return image;
}

}  // namespace grivane
