// The picture loader: header size check, decode, and composition over the picture box's colour.
#include "picture/picture_loader.h"

#include <cerrno>
#include <cstring>

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

namespace grivane {

namespace {

// Anything we accept decodes into well under a megabyte (240 x 128 at 64 bits a pixel is 240 KB);
// the limit stops a plug-in that cannot tell the size before decoding from allocating more.
constexpr int kAllocationLimitMb = 4;

// QImageReader's limit is process-wide; restore it so that other readers keep theirs.
class AllocationLimitScope {
public:
    explicit AllocationLimitScope(int megabytes) : previous_(QImageReader::allocationLimit()) {
        QImageReader::setAllocationLimit(megabytes);
    }
    ~AllocationLimitScope() { QImageReader::setAllocationLimit(previous_); }
    AllocationLimitScope(const AllocationLimitScope&) = delete;
    AllocationLimitScope& operator=(const AllocationLimitScope&) = delete;

private:
    int previous_;
};

PictureLoadResult failure(PictureError::Kind kind, QString reason, QSize size = {}) {
    return {std::nullopt, PictureError{kind, std::move(reason), size}};
}

QString systemReason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

bool fitsPictureBox(QSize size) {
    return size.width() <= kMaxPictureWidth && size.height() <= kMaxPictureHeight;
}

PictureLoadResult tooLarge(QSize size) {
    return failure(PictureError::Kind::TooLarge,
                   QStringLiteral("the picture is %1 x %2 pixels; at most %3 x %4 are accepted")
                       .arg(size.width())
                       .arg(size.height())
                       .arg(kMaxPictureWidth)
                       .arg(kMaxPictureHeight),
                   size);
}

// Rounded a * c + (1 - a) * background per channel, alpha in 0..255.
int compose(int channel, int background, int alpha) {
    return (channel * alpha + background * (255 - alpha) + 127) / 255;
}

// Decodes into an image of the announced size and format whose bytes all hold fill; a reader
// that knows both decodes into that image in place.
QImage decodeOver(QImageReader& reader, QSize size, QImage::Format format, int fill) {
    QImage image;
    if (size.isValid() && format != QImage::Format_Invalid) {
        image = QImage(size, format);
        if (!image.isNull())
            std::memset(image.bits(), fill, static_cast<size_t>(image.sizeInBytes()));
    }
    if (!reader.read(&image)) return {};
    return image;
}

// Qt's BMP reader stops at the end of a truncated file and still reports success, leaving the
// rows it never reached as whatever the memory held. A second decode over the opposite bits
// shows such pixels: a whole picture decodes the same over both.
bool decodesCompletely(QIODevice& device, const QByteArray& format, const QImage& first, QSize size,
                       QImage::Format imageFormat) {
    if (device.isSequential() || !device.seek(0)) return true;
    QImageReader again(&device, format);
    again.setAutoTransform(false);
    return decodeOver(again, size, imageFormat, 0xFF) == first;
}

LoadedPicture composeOverBackground(const QImage& decoded) {
    const QImage argb = decoded.convertToFormat(QImage::Format_ARGB32);
    QImage shown(argb.size(), QImage::Format_RGB32);
    PictureSurface surface(argb.width(), argb.height());
    const int backRed = redOf(kPictureBoxBackground);
    const int backGreen = greenOf(kPictureBoxBackground);
    const int backBlue = blueOf(kPictureBoxBackground);
    for (int y = 0; y < argb.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        auto* out = reinterpret_cast<QRgb*>(shown.scanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            const int alpha = qAlpha(in[x]);
            const int red = compose(qRed(in[x]), backRed, alpha);
            const int green = compose(qGreen(in[x]), backGreen, alpha);
            const int blue = compose(qBlue(in[x]), backBlue, alpha);
            out[x] = qRgb(red, green, blue);
            surface.setPixel(x, y, colorFromRgb(red, green, blue));
        }
    }
    return {shown, std::move(surface)};
}

}  // namespace

std::unique_ptr<QIODevice> openPictureFile(const QString& path) {
    auto file = std::make_unique<QFile>(path);
    file->open(QIODevice::ReadOnly);
    return file;
}

PictureLoadResult loadPicture(const QString& path, const PictureOpener& open) {
    const QFileInfo info(path);
    if (!info.exists()) return failure(PictureError::Kind::Unreadable, systemReason(ENOENT));
    if (info.isDir()) return failure(PictureError::Kind::Unreadable, systemReason(EISDIR));

    const std::unique_ptr<QIODevice> device = open(path);
    if (!device->isOpen()) return failure(PictureError::Kind::Unreadable, device->errorString());
    if (device->size() == 0) {
        return failure(PictureError::Kind::NotAPicture, QStringLiteral("the file is empty"));
    }

    QImageReader reader(device.get());
    reader.setAutoTransform(false);  // the picture box shows the stored pixels, unrotated
    const auto notAPicture = [&reader] {
        return failure(PictureError::Kind::NotAPicture,
                       QStringLiteral("not a picture Qt can read: ") + reader.errorString());
    };

    // The header's size, read before any pixel is decoded; a format that cannot tell it is
    // checked after decoding instead.
    const QSize announced = reader.size();
    if (announced.isValid() && !fitsPictureBox(announced)) return tooLarge(announced);

    QImage decoded;
    bool complete = true;
    {
        const AllocationLimitScope limit(kAllocationLimitMb);
        const QImage::Format format = reader.imageFormat();
        const QByteArray formatName = reader.format();
        decoded = decodeOver(reader, announced, format, 0x00);
        if (decoded.isNull()) return notAPicture();
        complete = decodesCompletely(*device, formatName, decoded, announced, format);
    }
    if (!fitsPictureBox(decoded.size())) return tooLarge(decoded.size());
    if (!complete) {
        return failure(PictureError::Kind::NotAPicture,
                       QStringLiteral("the file ends before the picture does"));
    }
    return {composeOverBackground(decoded), std::nullopt};
}

}  // namespace grivane
