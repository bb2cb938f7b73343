// The picture loader: formats, transparency over the picture box colour, size limits, bad files.
#include "picture_loader.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace grivane {
namespace {

constexpr QRgb kGif[] = {0xFF123456, 0xFFFFFFFF, 0xFF000000, 0xFF808080};

// Four greys in diagonal stripes, so that a row left out or read wrong changes the picture.
QImage stripes(int width, int height, QImage::Format format = QImage::Format_RGB32) {
    const QRgb greys[] = {0xFFFFFFFF, 0xFFC0C0C0, 0xFF808080, 0xFF000000};
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) image.setPixel(x, y, greys[(x + y) % 4]);
    }
    return image.convertToFormat(format);
}

// Overwrites the bytes from a third to two thirds of the way through.
QByteArray corrupted(QByteArray bytes) {
    for (qsizetype i = bytes.size() / 3; i < bytes.size() * 2 / 3; ++i) bytes[i] = char(0xA5 ^ i);
    return bytes;
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void appendBigEndian32(QByteArray& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.append(char((value >> shift) & 0xFF));
}

void appendLittleEndian(QByteArray& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.append(char((value >> (8 * i)) & 0xFF));
}

std::uint32_t crc32(const QByteArray& bytes) {
    std::uint32_t crc = 0xFFFFFFFF;
    for (char c : bytes) {
        crc ^= static_cast<std::uint8_t>(c);
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void appendPngChunk(QByteArray& png, const QByteArray& typeAndData) {
    appendBigEndian32(png, static_cast<std::uint32_t>(typeAndData.size() - 4));
    png.append(typeAndData);
    appendBigEndian32(png, crc32(typeAndData));
}

// A PNG whose IHDR announces the size, followed by an empty IDAT: no pixel data at all.
QByteArray forgedPngHeader(std::uint32_t width, std::uint32_t height) {
    QByteArray header("IHDR");
    appendBigEndian32(header, width);
    appendBigEndian32(header, height);
    header.append("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB, no interlace
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    appendPngChunk(png, header);
    appendPngChunk(png, "IDAT");
    appendPngChunk(png, "IEND");
    return png;
}

// A BMP file header and BITMAPINFOHEADER announcing a 24-bit picture, with no pixel data.
QByteArray forgedBmpHeader(std::uint32_t width, std::uint32_t height) {
    const std::uint32_t dataSize = width * 3u * height;  // wraps; the reader must not care
    QByteArray bmp("BM");
    appendLittleEndian(bmp, 54 + dataSize, 4);
    appendLittleEndian(bmp, 0, 4);
    appendLittleEndian(bmp, 54, 4);
    appendLittleEndian(bmp, 40, 4);
    appendLittleEndian(bmp, width, 4);
    appendLittleEndian(bmp, height, 4);
    appendLittleEndian(bmp, 1, 2);
    appendLittleEndian(bmp, 24, 2);
    appendLittleEndian(bmp, 0, 4);
    appendLittleEndian(bmp, dataSize, 4);
    appendLittleEndian(bmp, 2835, 4);
    appendLittleEndian(bmp, 2835, 4);
    appendLittleEndian(bmp, 0, 4);
    appendLittleEndian(bmp, 0, 4);
    return bmp;
}

// A GIF whose screen and only frame announce the size, with one empty data block.
QByteArray forgedGifHeader(std::uint32_t width, std::uint32_t height) {
    QByteArray gif("GIF89a");
    appendLittleEndian(gif, width, 2);
    appendLittleEndian(gif, height, 2);
    gif.append(char(0xF1)).append('\0').append('\0').append(QByteArray(12, '\0'));
    gif.append(',');
    appendLittleEndian(gif, 0, 4);
    appendLittleEndian(gif, width, 2);
    appendLittleEndian(gif, height, 2);
    gif.append('\0').append('\x02').append('\0').append(';');
    return gif;
}

// Qt reads GIF but does not write it: a 4-colour GIF89a whose LZW stream sends a clear code
// every two pixels, so that every code stays 3 bits wide.
QByteArray gifOf(int width, int height, const std::vector<int>& indices, int transparentIndex) {
    QByteArray gif("GIF89a");
    appendLittleEndian(gif, width, 2);
    appendLittleEndian(gif, height, 2);
    gif.append(char(0xF1)).append(char(0)).append(char(0));  // global table of 4 entries
    for (QRgb rgb : kGif)
        gif.append(char(qRed(rgb))).append(char(qGreen(rgb))).append(char(qBlue(rgb)));
    if (transparentIndex >= 0) {
        gif.append("\x21\xF9\x04\x01\x00\x00", 6).append(char(transparentIndex)).append('\0');
    }
    gif.append(',');
    appendLittleEndian(gif, 0, 4);
    appendLittleEndian(gif, width, 2);
    appendLittleEndian(gif, height, 2);
    gif.append('\0').append('\x02');  // no local table; minimum code size 2

    std::vector<int> codes;
    for (std::size_t i = 0; i < indices.size(); ++i) {
        if (i % 2 == 0) codes.push_back(4);
        codes.push_back(indices[i]);
    }
    codes.push_back(5);
    QByteArray data;
    unsigned buffer = 0;
    int bits = 0;
    for (int code : codes) {
        buffer |= static_cast<unsigned>(code) << bits;
        for (bits += 3; bits >= 8; bits -= 8, buffer >>= 8) data.append(char(buffer & 0xFF));
    }
    if (bits > 0) data.append(char(buffer & 0xFF));
    for (qsizetype at = 0; at < data.size(); at += 255) {
        const QByteArray block = data.mid(at, 255);
        gif.append(char(block.size())).append(block);
    }
    gif.append('\0').append(';');
    return gif;
}

class PictureLoaderTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return dir.filePath(name); }

    QString saved(const QString& name, const QImage& image) const {
        const QString file = path(name);
        EXPECT_TRUE(image.save(file)) << file.toStdString();
        return file;
    }

    LoadedPicture loaded(const QString& file) const {
        PictureLoadResult result = loadPicture(file);
        EXPECT_FALSE(result.error) << result.error->reason.toStdString();
        EXPECT_TRUE(result.picture);
        return result.picture ? *result.picture : LoadedPicture{};
    }

    QTemporaryDir dir;
};

TEST_F(PictureLoaderTest, OpaquePicturesReadAsBgrValuesInEveryFormat) {
    QImage rgb(3, 2, QImage::Format_RGB32);
    rgb.fill(qRgb(0xFF, 0xFF, 0xFF));
    rgb.setPixel(0, 0, qRgb(0x12, 0x34, 0x56));
    rgb.setPixel(2, 1, qRgb(0x80, 0x80, 0x80));
    QImage indexed = rgb.convertToFormat(QImage::Format_Indexed8);
    ASSERT_EQ(indexed.colorCount(), 3);

    writeFile(path("picture.gif"), gifOf(3, 2, {0, 1, 1, 1, 1, 3}, /*transparentIndex=*/-1));
    const QString files[] = {saved("picture.bmp", rgb), saved("picture.png", rgb),
                             saved("indexed.png", indexed), path("picture.gif")};
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        const LoadedPicture picture = loaded(file);
        ASSERT_EQ(picture.surface.width(), 3);
        ASSERT_EQ(picture.surface.height(), 2);
        EXPECT_EQ(picture.surface.Point(0, 0), 0x00563412);
        EXPECT_EQ(picture.surface.Point(1, 0), 0x00FFFFFF);
        EXPECT_EQ(picture.surface.Point(2, 1), 0x00808080);
        EXPECT_EQ(picture.surface.Point(3, 0), kNoColor);
        EXPECT_EQ(picture.surface.Point(0, 2), kNoColor);
        EXPECT_EQ(picture.image.size(), QSize(3, 2));
        EXPECT_FALSE(picture.image.hasAlphaChannel());
        EXPECT_EQ(picture.image.pixel(0, 0), qRgb(0x12, 0x34, 0x56));
    }
}

TEST_F(PictureLoaderTest, TranslucentPixelsAreComposedOverThePictureBoxBackground) {
    QImage argb(4, 1, QImage::Format_ARGB32);
    argb.setPixel(0, 0, qRgba(0x10, 0x20, 0x30, 0xFF));  // opaque: unchanged
    argb.setPixel(1, 0, qRgba(0xFF, 0x00, 0x00, 0x00));  // transparent: its colour is ignored
    argb.setPixel(2, 0, qRgba(0x00, 0x00, 0x00, 0x80));  // half over C0 C0 FF
    argb.setPixel(3, 0, qRgba(0xFF, 0xFF, 0xFF, 0x01));

    QImage indexed(2, 1, QImage::Format_Indexed8);
    indexed.setColorTable({qRgba(0, 0, 0, 0), qRgb(0, 0, 0)});
    indexed.setPixel(0, 0, 0);
    indexed.setPixel(1, 0, 1);

    const LoadedPicture translucent = loaded(saved("alpha.png", argb));
    EXPECT_EQ(translucent.surface.Point(0, 0), 0x00302010);
    EXPECT_EQ(translucent.surface.Point(1, 0), kPictureBoxBackground);
    EXPECT_EQ(translucent.surface.Point(2, 0), 0x007F6060);
    EXPECT_EQ(translucent.surface.Point(3, 0), 0x00FFC0C0);
    EXPECT_EQ(translucent.image.pixel(1, 0), qRgb(0xC0, 0xC0, 0xFF));
    EXPECT_EQ(translucent.image.pixel(2, 0), qRgb(0x60, 0x60, 0x7F));

    const LoadedPicture keyed = loaded(saved("keyed.png", indexed));
    EXPECT_EQ(keyed.surface.Point(0, 0), 0x00FFC0C0);
    EXPECT_EQ(keyed.surface.Point(1, 0), 0x00000000);

    writeFile(path("keyed.gif"), gifOf(2, 1, {2, 0}, /*transparentIndex=*/0));
    const LoadedPicture gif = loaded(path("keyed.gif"));
    EXPECT_EQ(gif.surface.Point(0, 0), 0x00000000);
    EXPECT_EQ(gif.surface.Point(1, 0), 0x00FFC0C0);
}

TEST_F(PictureLoaderTest, SizeLimitIsInclusiveAndReportsTheAnnouncedSize) {
    const struct {
        int width;
        int height;
        bool accepted;
    } cases[] = {{240, 128, true}, {1, 1, true}, {241, 10, false}, {10, 129, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        QImage image(c.width, c.height, QImage::Format_RGB32);
        image.fill(Qt::black);
        const PictureLoadResult result =
            loadPicture(saved(QStringLiteral("%1x%2.png").arg(c.width).arg(c.height), image));
        ASSERT_EQ(result.picture.has_value(), c.accepted);
        ASSERT_EQ(result.error.has_value(), !c.accepted);
        if (c.accepted) {
            EXPECT_EQ(result.picture->surface.width(), c.width);
            EXPECT_EQ(result.picture->surface.height(), c.height);
        } else {
            EXPECT_EQ(result.error->kind, PictureError::Kind::TooLarge);
            EXPECT_EQ(result.error->size, QSize(c.width, c.height));
        }
    }
}

// Headers announcing a huge picture with no data behind them. Refused as too large with the
// announced size, which shows that nothing was decoded (decoding would fail instead); Qt's own BMP
// reader already refuses a 60000 x 60000 BMP header, which must not get through either.
TEST_F(PictureLoaderTest, ForgedHugeHeaderIsRefusedBeforeDecoding) {
    using Kind = PictureError::Kind;
    const struct {
        const char* name;
        QByteArray bytes;
        Kind kind;
        QSize size;
    } cases[] = {
        {"huge.png", forgedPngHeader(60000, 60000), Kind::TooLarge, QSize(60000, 60000)},
        {"wide.png", forgedPngHeader(60000, 1), Kind::TooLarge, QSize(60000, 1)},
        {"large.bmp", forgedBmpHeader(16000, 16000), Kind::TooLarge, QSize(16000, 16000)},
        {"huge.bmp", forgedBmpHeader(60000, 60000), Kind::NotAPicture, QSize()},
        {"huge.gif", forgedGifHeader(60000, 60000), Kind::TooLarge, QSize(60000, 60000)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(path(c.name), c.bytes);
        const PictureLoadResult result = loadPicture(path(c.name));
        ASSERT_TRUE(result.error);
        EXPECT_FALSE(result.picture);
        EXPECT_EQ(result.error->kind, c.kind);
        EXPECT_EQ(result.error->size, c.size);
    }
    EXPECT_EQ(loadPicture(path("huge.png")).error->reason.toStdString(),
              "the picture is 60000 x 60000 pixels; at most 240 x 128 are accepted");
}

TEST_F(PictureLoaderTest, BadFilesAreRefusedWithTheirReason) {
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::gray);
    const QByteArray png = readFile(saved("whole.png", image));
    ASSERT_GT(png.size(), 60);
    writeFile(path("empty.png"), {});
    writeFile(path("truncated.png"), png.left(png.size() / 2));
    writeFile(path("signature-only.png"), png.left(8));
    writeFile(path("text.bmp"), "just some words\n");
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.png"));

    using Kind = PictureError::Kind;
    const struct {
        const char* name;
        Kind kind;
        const char* reason;  // the whole reason, or its start when it ends in ": "
    } cases[] = {
        {"empty.png", Kind::NotAPicture, "the file is empty"},
        {"truncated.png", Kind::NotAPicture, "not a picture Qt can read: "},
        {"signature-only.png", Kind::NotAPicture, "not a picture Qt can read: "},
        {"text.bmp", Kind::NotAPicture, "not a picture Qt can read: "},
        {"folder.png", Kind::Unreadable, "Is a directory"},
        {"missing.png", Kind::Unreadable, "No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PictureLoadResult result = loadPicture(path(c.name));
        ASSERT_TRUE(result.error);
        EXPECT_FALSE(result.picture);
        EXPECT_EQ(result.error->kind, c.kind);
        const std::string reason = result.error->reason.toStdString();
        const std::string expected = c.reason;
        if (expected.ends_with(": ")) {
            EXPECT_TRUE(reason.starts_with(expected)) << reason;
            EXPECT_GT(reason.size(), expected.size()) << "the reader's own words are missing";
        } else {
            EXPECT_EQ(reason, expected);
        }
    }
}

// Each format cut short in its pixel data, and overwritten in the middle. PNG checks itself.
// Qt's 24- and 32-bit BMP reader stops where a cut file ends and reports success with the rows
// it never reached left as whatever memory held: refused. The palette BMP reader fills those
// rows with colour 0 and the GIF reader with black, and overwritten BMP or GIF bytes are read
// as pixels; these load, the same on every load.
TEST_F(PictureLoaderTest, TruncatedAndCorruptedFilesOfEachFormat) {
    const QByteArray png = readFile(saved("whole.png", stripes(40, 20)));
    const QByteArray bmp = readFile(saved("whole.bmp", stripes(40, 20)));
    const QByteArray alphaBmp =
        readFile(saved("alpha.bmp", stripes(40, 20, QImage::Format_ARGB32)));
    const QByteArray paletteBmp =
        readFile(saved("palette.bmp", stripes(40, 20, QImage::Format_Indexed8)));
    std::vector<int> indices(40 * 20);
    for (std::size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<int>(i % 4);
    const QByteArray gif = gifOf(40, 20, indices, /*transparentIndex=*/-1);

    const char* const kUnreadable = "not a picture Qt can read: Unable to read image data";
    const char* const kCutShort = "the file ends before the picture does";
    const struct {
        const char* name;
        QByteArray bytes;
        const char* reason;  // nullptr: loaded
    } cases[] = {
        {"truncated.png", png.left(png.size() / 2), kUnreadable},
        {"corrupted.png", corrupted(png), kUnreadable},
        {"truncated.bmp", bmp.left(bmp.size() / 2), kCutShort},
        {"truncated-alpha.bmp", alphaBmp.left(alphaBmp.size() - 100), kCutShort},
        {"corrupted.bmp", corrupted(bmp), nullptr},
        {"truncated-palette.bmp", paletteBmp.left(paletteBmp.size() / 2), nullptr},
        {"truncated.gif", gif.left(gif.size() / 2), nullptr},
        {"corrupted.gif", corrupted(gif), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(path(c.name), c.bytes);
        const PictureLoadResult result = loadPicture(path(c.name));
        if (c.reason) {
            ASSERT_TRUE(result.error);
            EXPECT_FALSE(result.picture);
            EXPECT_EQ(result.error->kind, PictureError::Kind::NotAPicture);
            EXPECT_EQ(result.error->reason.toStdString(), c.reason);
            continue;
        }
        ASSERT_TRUE(result.picture) << result.error->reason.toStdString();
        EXPECT_EQ(result.picture->image.size(), QSize(40, 20));
        EXPECT_EQ(loadPicture(path(c.name)).picture->surface, result.picture->surface);
    }
    EXPECT_EQ(loadPicture(path("truncated.gif")).picture->surface.Point(39, 19), 0x00000000);
}

// Hands the loader a file that refuses to open, as a file without read access does for any
// user but root, or one that counts the bytes the decoder asks for.
class FileOpener {
public:
    class File : public QFile {
    public:
        File(const QString& path, qint64& bytesRead) : QFile(path), bytesRead_(bytesRead) {}
        void refuse(int error) { setErrorString(QString::fromLocal8Bit(std::strerror(error))); }

    protected:
        qint64 readData(char* data, qint64 size) override {
            const qint64 got = QFile::readData(data, size);
            if (got > 0) bytesRead_ += got;
            return got;
        }

    private:
        qint64& bytesRead_;
    };

    PictureOpener refusing(int error) {
        return [this, error](const QString& path) {
            auto file = std::make_unique<File>(path, bytesRead);
            file->refuse(error);
            return file;
        };
    }
    // Unbuffered, so that the count is what the reader asked for and not a read-ahead.
    PictureOpener counting() {
        return [this](const QString& path) {
            auto file = std::make_unique<File>(path, bytesRead);
            file->open(QIODevice::ReadOnly | QIODevice::Unbuffered);
            return file;
        };
    }

    qint64 bytesRead = 0;
};

TEST_F(PictureLoaderTest, AFileWithoutReadAccessGivesTheSystemsReason) {
    const QString file = saved("locked.png", stripes(8, 4));
    FileOpener opener;
    const PictureLoadResult result = loadPicture(file, opener.refusing(EACCES));
    ASSERT_TRUE(result.error);
    EXPECT_FALSE(result.picture);
    EXPECT_EQ(result.error->kind, PictureError::Kind::Unreadable);
    EXPECT_EQ(result.error->reason.toStdString(), "Permission denied");
    EXPECT_EQ(opener.bytesRead, 0);
}

// A huge size announced ahead of a megabyte of data: refused on what the header says, having
// read no more than the header. (Qt's GIF reader walks every block of the file for the frame
// sizes before it tells the size, so a GIF is read whole, though never decoded.)
TEST_F(PictureLoaderTest, AForgedHugeHeaderIsRefusedHavingReadOnlyTheHeader) {
    const QByteArray body(1 << 20, '\x5A');
    QByteArray png = forgedPngHeader(60000, 60000);
    png.insert(png.size() - 12, body);  // ahead of IEND, where the pixel data would be
    const struct {
        const char* name;
        QByteArray bytes;
        QSize size;
    } cases[] = {
        {"huge.png", png, QSize(60000, 60000)},
        {"large.bmp", forgedBmpHeader(16000, 16000) + body, QSize(16000, 16000)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(path(c.name), c.bytes);
        FileOpener opener;
        const PictureLoadResult result = loadPicture(path(c.name), opener.counting());
        ASSERT_TRUE(result.error);
        EXPECT_EQ(result.error->kind, PictureError::Kind::TooLarge);
        EXPECT_EQ(result.error->size, c.size);
        EXPECT_LT(opener.bytesRead, 4096) << "of " << c.bytes.size();
    }
}

}  // namespace
}  // namespace grivane
