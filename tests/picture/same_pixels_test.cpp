// The loader's own decoders against Qt's readers: every picture of the generated corpus, the
// tests' pictures and the fuzz seeds give the same colours over the picture box's background,
// and the same alpha, as QImage gives them.
#include "picture/corpus_pictures.h"
#include "picture/picture_loader.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <span>
#include <sstream>

#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include <gtest/gtest.h>

namespace grivane {
namespace {

using test::CorpusPicture;

// The pixels as QImage reads them, converted to straight ARGB, as the windows had them.
std::optional<QImage> readByQt(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(false);
    QImage image;
    if (!reader.read(&image)) return std::nullopt;
    return image.convertToFormat(QImage::Format_ARGB32);
}

int composed(int channel, int background, int alpha) {
    return (channel * alpha + background * (255 - alpha) + 127) / 255;
}

std::vector<CorpusPicture> filesIn(const std::filesystem::path& folder, const std::string& only) {
    std::vector<CorpusPicture> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file() || (!only.empty() && entry.path().filename() != only))
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        files.push_back({entry.path().lexically_relative(folder).string(),
                         QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()))});
    }
    return files;
}

// The first difference, or nothing when every pixel agrees.
std::optional<std::string> firstDifference(const QImage& qt, const LoadedPicture& ours) {
    if (qt.width() != ours.surface.width() || qt.height() != ours.surface.height()) {
        std::ostringstream out;
        out << "Qt " << qt.width() << "x" << qt.height() << ", ours " << ours.surface.width() << "x"
            << ours.surface.height();
        return out.str();
    }
    for (int y = 0; y < qt.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(qt.constScanLine(y));
        for (int x = 0; x < qt.width(); ++x) {
            const int alpha = qAlpha(line[x]);
            const ColorValue expected =
                colorFromRgb(composed(qRed(line[x]), redOf(kPictureBoxBackground), alpha),
                             composed(qGreen(line[x]), greenOf(kPictureBoxBackground), alpha),
                             composed(qBlue(line[x]), blueOf(kPictureBoxBackground), alpha));
            if (ours.surface.Point(x, y) == expected && ours.pixels.alphaAt(x, y) == alpha)
                continue;
            std::ostringstream out;
            out << std::hex << "at " << std::dec << x << "," << y << std::hex << ": Qt " << line[x]
                << " shown as " << expected << ", ours " << ours.surface.Point(x, y) << " alpha "
                << int(ours.pixels.alphaAt(x, y));
            return out.str();
        }
    }
    return std::nullopt;
}

// Where Qt's reader is plainly wrong, the loader gives the pixels the file holds; these must
// differ, so that a mended Qt shows here. Qt reads a 16-bit RGB PNG with a transparent colour
// (tRNS) with its channels shifted, each pixel's alpha taken from its neighbour's red; reads
// BMP bit fields wider than 8 bits as 0; and leaves the pixels an RLE jump or an early end of
// a BMP passes over as whatever its memory held, where the loader gives them colour 0; and
// does the same around a GIF frame with a colour table of its own (black in a release build,
// other colours under AddressSanitizer), where the loader shows the screen's background.
bool qtMisreads(const std::string& file) {
    const std::string name = std::filesystem::path(file).stem().string();
    return (name.starts_with("png-type2-depth16") && name.ends_with("trns")) ||
           name.starts_with("bmp-124-32-10-bits") || name.starts_with("bmp-124-16-wide-green") ||
           name.ends_with("-jumps") || name == "gif-frame-inside-local-table";
}

// Qt refuses BMP information headers of 56 bytes (version 3, with an alpha mask), which the
// loader reads.
bool qtRefuses(const std::string& file) {
    return std::filesystem::path(file).stem().string().starts_with("bmp-56-");
}

void expectSamePixels(const std::vector<CorpusPicture>& corpus, bool everyOneLoads) {
    for (const CorpusPicture& picture : corpus) {
        SCOPED_TRACE(picture.name);
        const std::optional<QImage> qt = readByQt(picture.bytes);
        const PictureLoadResult ours =
            decodePicture({reinterpret_cast<const std::uint8_t*>(picture.bytes.constData()),
                           static_cast<std::size_t>(picture.bytes.size())},
                          picture.name);
        if (everyOneLoads) {
            EXPECT_EQ(qt.has_value(), !qtRefuses(picture.name));
            EXPECT_TRUE(ours.picture) << ours.error->reason;
        }
        if (!qt || !ours.picture) continue;  // a seed refused by either: the bad-file tables
        if (qtMisreads(picture.name)) {
            EXPECT_NE(firstDifference(*qt, *ours.picture), std::nullopt);
            continue;
        }
        EXPECT_EQ(firstDifference(*qt, *ours.picture), std::nullopt);
    }
}

TEST(SamePixelsTest, GeneratedPng) { expectSamePixels(test::pngCorpus(), true); }
TEST(SamePixelsTest, GeneratedBmp) { expectSamePixels(test::bmpCorpus(), true); }
TEST(SamePixelsTest, GeneratedJpegAndGif) { expectSamePixels(test::jpegAndGifCorpus(), true); }

TEST(SamePixelsTest, TheTestsPicturesAndTheFuzzSeeds) {
    const std::vector<CorpusPicture> golden =
        filesIn(std::filesystem::path(GRIVANE_TEST_DATA) / "golden", "picture.png");
    ASSERT_FALSE(golden.empty());
    expectSamePixels(golden, true);
    for (const char* seeds : {"picture", "png", "bmp", "gif", "jpeg"}) {
        SCOPED_TRACE(seeds);
        const std::vector<CorpusPicture> files =
            filesIn(std::filesystem::path(GRIVANE_SOURCE_DIR) / "fuzz" / "corpus" / seeds, "");
        ASSERT_FALSE(files.empty());
        expectSamePixels(files, false);
    }
}

// Without the straight pixels a PNG or a BMP is decoded into the surface and composed in place:
// every picture gives the surface, or the refusal, it gives with them, and keeps only its size.
TEST(SamePixelsTest, ThePictureAloneIsTheSameWithoutTheStraightPixels) {
    std::vector<CorpusPicture> corpus = test::pngCorpus();
    for (auto more : {test::bmpCorpus(), test::jpegAndGifCorpus(),
                      filesIn(std::filesystem::path(GRIVANE_SOURCE_DIR) / "fuzz" / "corpus", "")})
        corpus.insert(corpus.end(), more.begin(), more.end());
    PictureLoadOptions alone;
    alone.straightPixels = false;
    for (const CorpusPicture& picture : corpus) {
        SCOPED_TRACE(picture.name);
        const std::span<const std::uint8_t> bytes(
            reinterpret_cast<const std::uint8_t*>(picture.bytes.constData()),
            static_cast<std::size_t>(picture.bytes.size()));
        const PictureLoadResult straight = decodePicture(bytes, picture.name);
        const PictureLoadResult composed = decodePicture(bytes, picture.name, alone);
        ASSERT_EQ(composed.picture.has_value(), straight.picture.has_value());
        if (!straight.picture) {
            EXPECT_EQ(composed.error->reason, straight.error->reason);
            continue;
        }
        EXPECT_EQ(composed.picture->surface, straight.picture->surface);
        EXPECT_EQ(composed.picture->pixels.width, straight.picture->pixels.width);
        EXPECT_EQ(composed.picture->pixels.height, straight.picture->pixels.height);
        EXPECT_TRUE(composed.picture->pixels.bytes.empty());
    }
}

}  // namespace
}  // namespace grivane
