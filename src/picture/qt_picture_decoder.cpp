// QImageReader as the loader's fallback: header size check, one decode, straight RGBA out.
#include "picture/qt_picture_decoder.h"

#include "picture/picture_decoders.h"
#include "picture/plugin_formats.h"

#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <QtGlobal>

namespace grivane {

namespace {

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

// A plug-in's warnings tell the user nothing the reason does not, and would reach stderr
// without the file's name.
class QuietMessages {
public:
    QuietMessages() : previous_(qInstallMessageHandler(drop)) {}
    ~QuietMessages() { qInstallMessageHandler(previous_); }
    QuietMessages(const QuietMessages&) = delete;
    QuietMessages& operator=(const QuietMessages&) = delete;

private:
    static void drop(QtMsgType, const QMessageLogContext&, const QString&) {}
    QtMessageHandler previous_;
};

// Enough for a picture at the limit at 64 bits a pixel, twice over; at least 4 MB.
int allocationLimitMb(PictureSizeLimit limit) {
    const qint64 bytes = qint64{limit.width} * limit.height * 16;
    return static_cast<int>(std::max<qint64>(4, bytes / (1 << 20) + 1));
}

// Decodes once into an image of the announced size and format whose bytes all hold fill, so
// that a reader that stops early leaves known pixels rather than whatever memory held.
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

RgbaPixels straightPixels(const QImage& decoded) {
    const QImage argb = decoded.convertToFormat(QImage::Format_ARGB32);
    RgbaPixels pixels;
    pixels.width = argb.width();
    pixels.height = argb.height();
    pixels.bytes.resize(static_cast<std::size_t>(pixels.width) * pixels.height * 4);
    std::uint8_t* out = pixels.bytes.data();
    for (int y = 0; y < argb.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x, out += 4) {
            out[0] = static_cast<std::uint8_t>(qRed(in[x]));
            out[1] = static_cast<std::uint8_t>(qGreen(in[x]));
            out[2] = static_cast<std::uint8_t>(qBlue(in[x]));
            out[3] = static_cast<std::uint8_t>(qAlpha(in[x]));
        }
    }
    return pixels;
}

}  // namespace

std::optional<std::string> missingReaderReason(const std::string& formatHint) {
    QByteArray hint = QByteArray::fromStdString(formatHint).toLower();
    const std::string_view name = pluginFormatName(hint.toStdString());
    if (name.empty() || QImageReader::supportedImageFormats().contains(hint)) return std::nullopt;
    return "no reader for " + std::string(name) + " pictures here; the Debian package " +
           std::string(kPluginPackage) + " reads them";
}

DecodeOutcome decodeWithQt(std::span<const std::uint8_t> bytes, const std::string& formatHint,
                           PictureSizeLimit limit) {
    // The allocation limit and the message handler are the process's: a batch that decodes on
    // several threads takes its turn here, so that no thread restores another's settings.
    static std::mutex turn;
    const std::lock_guard<std::mutex> taken(turn);
    const QuietMessages quiet;
    const QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<qsizetype>(bytes.size()));
    QBuffer device;
    device.setData(data);
    device.open(QIODevice::ReadOnly);
    // The extension's reader is asked first, and used when it takes the file: a TGA has no
    // signature, and its first bytes can pass for a cursor's. Otherwise the content decides.
    QByteArray hintedFormat;
    if (!formatHint.empty()) {
        QImageReader hinted(&device, QByteArray::fromStdString(formatHint));
        hinted.setAutoDetectImageFormat(false);
        if (hinted.canRead()) hintedFormat = hinted.format();
        device.seek(0);
    }
    QImageReader reader(&device, hintedFormat);
    reader.setAutoDetectImageFormat(hintedFormat.isEmpty());
    reader.setAutoTransform(false);  // the picture box shows the stored pixels, unrotated
    const auto notAPicture = [&reader] {
        return failedOutcome("not a picture Qt can read: " + reader.errorString().toStdString());
    };

    // A TGA's first bytes read as a cursor's header with no pictures in it, which Qt's icon
    // reader still takes, as 256 x 256; an icon file lists at least one picture.
    const QByteArray detected = reader.format();
    if ((detected == "ico" || detected == "cur") &&
        (bytes.size() < 6 || (bytes[4] == 0 && bytes[5] == 0))) {
        return failedOutcome("not a picture Qt can read: Unsupported image format");
    }

    const QSize announced = reader.size();
    if (announced.isValid() && !fitsLimit({announced.width(), announced.height()}, limit))
        return tooLargeOutcome({announced.width(), announced.height()}, limit);

    const AllocationLimitScope allocationLimit(allocationLimitMb(limit));
    const QImage::Format format = reader.imageFormat();
    const QImage decoded = decodeOver(reader, announced, format, 0x00);
    if (decoded.isNull()) return notAPicture();
    if (!fitsLimit({decoded.width(), decoded.height()}, limit))
        return tooLargeOutcome({decoded.width(), decoded.height()}, limit);
    DecodeOutcome outcome;
    outcome.pixels = straightPixels(decoded);
    return outcome;
}

}  // namespace grivane
