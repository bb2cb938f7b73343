// The picture loader: formats, transparency over the picture box colour, size limits, bad files.
#include "picture/picture_loader.h"

#include "picture/qt_picture_decoder.h"
#include "support/ase_files.h"
#include "support/picture_files.h"
#include "support/test_files.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <unistd.h>
#include <vector>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace grivane {
namespace {

using namespace test;

std::filesystem::path encoded(const QString& file) { return QFile::encodeName(file).toStdString(); }

// The loader as the windows run it: Qt's readers behind the loader's own decoders.
PictureLoadResult loadPicture(const QString& file, PictureOpener open = openPictureFile) {
    PictureLoadOptions options;
    options.fallback = decodeWithQt;
    options.open = std::move(open);
    return grivane::loadPicture(encoded(file), options);
}

QSize sizeOf(const PictureError& error) {
    return error.width == 0 && error.height == 0 ? QSize() : QSize(error.width, error.height);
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
        EXPECT_FALSE(result.error) << result.error->reason;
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
        const QImage image = imageOf(picture.surface);
        EXPECT_EQ(image.size(), QSize(3, 2));
        EXPECT_FALSE(image.hasAlphaChannel());
        EXPECT_EQ(image.pixel(0, 0), qRgb(0x12, 0x34, 0x56));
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
    EXPECT_EQ(imageOf(translucent.surface).pixel(1, 0), qRgb(0xC0, 0xC0, 0xFF));
    EXPECT_EQ(imageOf(translucent.surface).pixel(2, 0), qRgb(0x60, 0x60, 0x7F));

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
            EXPECT_EQ(sizeOf(*result.error), QSize(c.width, c.height));
        }
    }
}

// Headers announcing a huge picture with no data behind them. Refused as too large with the
// announced size, which shows that nothing was decoded (decoding would fail instead).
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
        {"huge.bmp", forgedBmpHeader(60000, 60000), Kind::TooLarge, QSize(60000, 60000)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(path(c.name), c.bytes);
        const PictureLoadResult result = loadPicture(path(c.name));
        ASSERT_TRUE(result.error);
        EXPECT_FALSE(result.picture);
        EXPECT_EQ(result.error->kind, c.kind);
        EXPECT_EQ(sizeOf(*result.error), c.size);
    }
    EXPECT_EQ(loadPicture(path("huge.png")).error->reason,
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
        {"truncated.png", Kind::NotAPicture, "the file ends before the picture does"},
        {"signature-only.png", Kind::NotAPicture, "the file ends before the picture does"},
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
        const std::string reason = result.error->reason;
        const std::string expected = c.reason;
        if (expected.ends_with(": ")) {
            EXPECT_TRUE(reason.starts_with(expected)) << reason;
            EXPECT_GT(reason.size(), expected.size()) << "the reader's own words are missing";
        } else {
            EXPECT_EQ(reason, expected);
        }
    }
}

// Each damaged file as the loader takes it; loaded ones read the same on every load, so no
// pixel comes from memory the decoder never wrote.
TEST_F(PictureLoaderTest, DamagedFilesOfEachFormat) {
    for (const DamagedPicture& damaged : damagedPictures()) {
        SCOPED_TRACE(damaged.name);
        const QString file = path(damaged.name);
        writeFile(file, damaged.bytes);
        const PictureLoadResult result = loadPicture(file);
        if (damaged.reason) {
            ASSERT_TRUE(result.error);
            EXPECT_FALSE(result.picture);
            EXPECT_EQ(result.error->kind, damaged.announced.isValid()
                                              ? PictureError::Kind::TooLarge
                                              : PictureError::Kind::NotAPicture);
            EXPECT_EQ(result.error->reason, damaged.reason);
            EXPECT_EQ(sizeOf(*result.error), damaged.announced);
            continue;
        }
        ASSERT_TRUE(result.picture) << result.error->reason;
        EXPECT_EQ(result.picture->surface.width(), 40);
        EXPECT_EQ(result.picture->surface.height(), 20);
        EXPECT_EQ(loadPicture(file).picture->surface, result.picture->surface);
    }
}

// Hands the loader a file that refuses to open, as a file without read access does for any
// user but root, or one whose offset tells afterwards how many bytes the loader read.
class FileOpener {
public:
    ~FileOpener() {
        if (watched_ >= 0) ::close(watched_);
    }

    PictureOpener refusing(int error) {
        return [error](const std::filesystem::path&) { return OpenedFile{-1, error}; };
    }
    // The loader reads with read(), so the shared offset of a duplicate is its count.
    PictureOpener counting() {
        return [this](const std::filesystem::path& path) {
            const OpenedFile opened = openPictureFile(path);
            if (opened.fd >= 0) watched_ = ::fcntl(opened.fd, F_DUPFD_CLOEXEC, 0);
            return opened;
        };
    }
    qint64 bytesRead() const { return watched_ < 0 ? 0 : ::lseek(watched_, 0, SEEK_CUR); }

private:
    int watched_ = -1;
};

TEST_F(PictureLoaderTest, AFileWithoutReadAccessGivesTheSystemsReason) {
    const QString file = saved("locked.png", stripes(8, 4));
    FileOpener opener;
    const PictureLoadResult result = loadPicture(file, opener.refusing(EACCES));
    ASSERT_TRUE(result.error);
    EXPECT_FALSE(result.picture);
    EXPECT_EQ(result.error->kind, PictureError::Kind::Unreadable);
    EXPECT_EQ(result.error->reason, "Permission denied");
    EXPECT_EQ(opener.bytesRead(), 0);
}

// A huge size announced ahead of a megabyte of data, a top-down BMP's too: refused on what the
// header says, having read no more than the header.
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
        {"top-down.bmp", forgedBmpHeader(16000, static_cast<std::uint32_t>(-16000)) + body,
         QSize(16000, 16000)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(path(c.name), c.bytes);
        FileOpener opener;
        const PictureLoadResult result = loadPicture(path(c.name), opener.counting());
        ASSERT_TRUE(result.error);
        EXPECT_EQ(result.error->kind, PictureError::Kind::TooLarge);
        EXPECT_EQ(sizeOf(*result.error), c.size);
        EXPECT_LT(opener.bytesRead(), 4096) << "of " << c.bytes.size();
    }
}

// The caller's check sees each format's size from its header, a layered file's frames laid out
// side by side when every one is asked for, before anything else is read or decoded: headers
// with no data behind them are refused in its words, having read no more than the header.
TEST_F(PictureLoaderTest, TheCallersCheckSeesTheAnnouncedSizeBeforeDecoding) {
    const struct {
        const char* name;
        QByteArray bytes;
        bool everyFrame;
        AnnouncedPicture announced;
    } cases[] = {
        {"sheet.png", forgedPngHeader(4000, 3000), false, {4000, 3000, 1, false}},
        {"sheet.gif", forgedGifHeader(4000, 3000), false, {4000, 3000, 1, false}},
        {"sheet.bmp", forgedBmpHeader(4000, 3000), false, {4000, 3000, 1, false}},
        {"sheet.jpg", forgedJpegHeader(4000, 3000), false, {4000, 3000, 1, false}},
        // Markers that stand alone, with no length, ahead of the frame header.
        {"markers.jpg",
         forgedJpegHeader(4000, 3000).insert(2, QByteArray("\xFF\x01\xFF\xD0", 4)),
         false,
         {4000, 3000, 1, false}},
        {"frames.aseprite", forgedLayeredHeader(200, 100, 300), true, {60000, 100, 300, true}},
        {"frame.aseprite", forgedLayeredHeader(200, 100, 300), false, {200, 100, 1, true}},
        {"one.aseprite", forgedLayeredHeader(200, 100, 1), true, {200, 100, 1, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(path(c.name), c.bytes);
        std::vector<AnnouncedPicture> seen;
        PictureLoadOptions options;
        options.limit = {4096, 4096};
        options.layered.everyFrame = c.everyFrame;
        options.checkSize = [&seen](const AnnouncedPicture& picture) {
            seen.push_back(picture);
            return std::optional<std::string>("too many frames");
        };
        FileOpener opener;
        options.open = opener.counting();
        const PictureLoadResult result = grivane::loadPicture(encoded(path(c.name)), options);
        ASSERT_TRUE(result.error);
        EXPECT_EQ(result.error->kind, PictureError::Kind::Refused);
        EXPECT_EQ(result.error->reason, "too many frames");
        EXPECT_EQ(sizeOf(*result.error), QSize(c.announced.width, c.announced.height));
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].width, c.announced.width);
        EXPECT_EQ(seen[0].height, c.announced.height);
        EXPECT_EQ(seen[0].frames, c.announced.frames);
        EXPECT_EQ(seen[0].layered, c.announced.layered);
        EXPECT_LE(opener.bytesRead(), 1024);

        // From bytes in memory, the same.
        const PictureLoadResult decoded =
            decodePicture(std::vector<std::uint8_t>(c.bytes.begin(), c.bytes.end()),
                          encoded(path(c.name)), options);
        ASSERT_TRUE(decoded.error);
        EXPECT_EQ(decoded.error->kind, PictureError::Kind::Refused);
        EXPECT_EQ(seen.size(), 2u);
    }
}

// A check that lets the picture through sees the size it is decoded at; one beyond the limit is
// refused as too large without asking it, and a picture of a format whose header the loader
// does not read (Qt's) is decoded without it.
TEST_F(PictureLoaderTest, TheCallersCheckLetsPicturesThroughAndFollowsTheLimit) {
    std::vector<AnnouncedPicture> seen;
    PictureLoadOptions options;
    options.fallback = decodeWithQt;
    options.checkSize = [&seen](const AnnouncedPicture& picture) {
        seen.push_back(picture);
        return std::nullopt;
    };
    const auto load = [&](const QString& file) {
        return grivane::loadPicture(encoded(file), options);
    };
    const PictureLoadResult png = load(saved("small.png", stripes(24, 10)));
    ASSERT_TRUE(png.picture);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].width, 24);
    EXPECT_EQ(seen[0].height, 10);

    writeFile(path("huge.png"), forgedPngHeader(60000, 60000));
    ASSERT_TRUE(load(path("huge.png")).error);
    EXPECT_EQ(load(path("huge.png")).error->kind, PictureError::Kind::TooLarge);
    EXPECT_EQ(seen.size(), 1u);

    ASSERT_TRUE(load(saved("small.ppm", stripes(24, 10))).picture);
    EXPECT_EQ(seen.size(), 1u);
}

// The meter counts a layered file's frames as they are composed and a large PNG's rows as they
// are decoded, to the end; a small picture begins no count.
TEST_F(PictureLoaderTest, TheMeterCountsFramesAndRows) {
    const ase::Bytes walk = ase::bytesOf(ase::walkCycle(16, 8));
    writeFile(path("walk.aseprite"), QByteArray(reinterpret_cast<const char*>(walk.data()),
                                                static_cast<qsizetype>(walk.size())));
    const struct {
        QString file;
        bool everyFrame;
        const char* unit;  // nullptr: no count begun
        std::uint64_t total;
    } cases[] = {
        {path("walk.aseprite"), true, "frames read", 3},
        {path("walk.aseprite"), false, nullptr, 0},
        {saved("large.png", stripes(1024, 1024)), false, "rows read", 1024},
        {saved("tall.png", stripes(256, 4100)), false, "rows read", 4100},
        {saved("small.png", stripes(240, 128)), false, nullptr, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        for (const bool straight : {true, false}) {
            WorkMeter meter;
            PictureLoadOptions options;
            options.limit = {4096, 4100};
            options.layered.everyFrame = c.everyFrame;
            options.straightPixels = straight;
            options.meter = &meter;
            ASSERT_TRUE(grivane::loadPicture(encoded(c.file), options).picture);
            const WorkMeter::Reading reading = meter.read();
            if (!c.unit) {
                EXPECT_EQ(reading.unit, nullptr);
                continue;
            }
            ASSERT_NE(reading.unit, nullptr);
            EXPECT_STREQ(reading.unit, c.unit);
            EXPECT_EQ(reading.total, c.total);
            EXPECT_EQ(reading.done, c.total);
        }
    }
}

}  // namespace
}  // namespace grivane
