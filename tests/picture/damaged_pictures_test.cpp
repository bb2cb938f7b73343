// Pictures whose data goes on after the last row, and damaged pictures the libraries would
// have repaired silently: each refused with the damage named.
#include "picture/corpus_pictures.h"
#include "picture/picture_loader.h"
#include "picture/qt_picture_decoder.h"
#include "support/picture_files.h"

#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace grivane {
namespace {

using namespace test;

PictureLoadResult load(const QByteArray& bytes, PictureSizeLimit limit = {}) {
    PictureLoadOptions options;
    options.limit = limit;
    options.fallback = decodeWithQt;
    return decodePicture({reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                          static_cast<std::size_t>(bytes.size())},
                         "damaged", options);
}

QByteArray pngHeader(int width, int height, int depth, int colorType, bool interlaced = false) {
    QByteArray header("IHDR");
    appendBigEndian32(header, width);
    appendBigEndian32(header, height);
    header.append(char(depth)).append(char(colorType)).append('\0').append('\0');
    header.append(interlaced ? '\1' : '\0');
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    appendPngChunk(png, header);
    return png;
}

QByteArray zlibOf(const QByteArray& raw) { return qCompress(raw, 9).mid(4); }

// A picture of zero rows whose stream of zeros goes on after the last row in a second IDAT
// chunk, and the file cut in the middle of that chunk. Reading the rest would inflate a
// thousand times the picture and then find the file cut short; it is neither inflated nor
// read, so the picture loads.
TEST(DamagedPictures, InflatingEndsAtTheLastRow) {
    const struct {
        int width, height;
        bool interlaced;
        PictureSizeLimit limit;
    } cases[] = {
        {240, 128, false, {}}, {240, 128, true, {}}, {512, 512, false, {4096, 4096}},  // a sheet
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) +
                     (c.interlaced ? " interlaced" : ""));
        const std::size_t raw = std::size_t(c.height) * (1 + std::size_t(c.width) * 8);
        // Rows and more: about 40 times the rows' data, compressed within the bound on it.
        const QByteArray stream = zeroBomb(40 * raw / 258, false);
        QByteArray png = pngHeader(c.width, c.height, 16, 6, c.interlaced);
        const qsizetype first = stream.size() / 4;
        appendPngChunk(png, "IDAT" + stream.left(first));
        appendPngChunk(png, "IDAT" + stream.mid(first));
        png.chop(png.size() / 4);
        const PictureLoadResult result = load(png, c.limit);
        ASSERT_TRUE(result.picture) << result.error->reason;
        EXPECT_EQ(result.picture->pixels.width, c.width);
        EXPECT_EQ(result.picture->pixels.bytes.back(), 0);  // the last row's alpha
    }
}

// A JPEG from libjpeg itself: restart markers every row of blocks, or arithmetic coding.
QByteArray jpegOf(int width, int height, int restartRows, bool arithmetic) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    info.restart_in_rows = restartRows;
    info.arith_code = arithmetic ? TRUE : FALSE;
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> row(static_cast<std::size_t>(width) * 3);
    while (info.next_scanline < info.image_height) {
        for (std::size_t x = 0; x < row.size(); ++x)
            row[x] = static_cast<JSAMPLE>((x * 7 + info.next_scanline * 5) & 0xFF);
        JSAMPROW rows = row.data();
        jpeg_write_scanlines(&info, &rows, 1);
    }
    jpeg_finish_compress(&info);
    QByteArray bytes(reinterpret_cast<const char*>(out), static_cast<qsizetype>(size));
    std::free(out);
    jpeg_destroy_compress(&info);
    return bytes;
}

// Where the entropy-coded data of the first scan starts.
qsizetype scanData(const QByteArray& jpeg) {
    const qsizetype sos = jpeg.indexOf("\xFF\xDA");
    return sos + 2 + (std::uint8_t(jpeg[sos + 2]) << 8 | std::uint8_t(jpeg[sos + 3]));
}

QByteArray palettePng(int depth, int colors, const QByteArray& rows, const QByteArray& extra = {}) {
    QByteArray png = pngHeader(8, 2, depth, 3);
    QByteArray palette("PLTE");
    for (int i = 0; i < colors; ++i) palette.append(char(i * 60)).append('\x10').append('\x20');
    appendPngChunk(png, palette);
    png.append(extra);
    appendPngChunk(png, "IDAT" + zlibOf(rows));
    appendPngChunk(png, "IEND");
    return png;
}

struct Damage {
    const char* name;
    QByteArray bytes;
    const char* reason;
};

std::vector<Damage> damagedPictures() {
    std::vector<Damage> cases;
    // Rows of 8 pixels: a filter byte, then the indices.
    QByteArray rows8("\0\0\1\2\3\0\1\2\3\0\0\1\2\3\0\1\xC8\3", 18);
    cases.push_back({"8-bit palette, index 200 of 4", palettePng(8, 4, rows8),
                     "palette index 200 past the 4 colours of the palette"});
    QByteArray rows4("\0\x01\x23\x01\x23\0\x01\x23\x01\x29", 10);
    cases.push_back({"4-bit palette, index 9 of 4", palettePng(4, 4, rows4),
                     "palette index 9 past the 4 colours of the palette"});
    QByteArray transparency;
    appendPngChunk(transparency, QByteArray("tRNS\x00\xFF\x80", 7));
    transparency[transparency.size() - 1] = char(transparency.back() ^ 1);
    cases.push_back({"tRNS with a bad CRC", palettePng(8, 4, QByteArray(18, '\0'), transparency),
                     "damaged tRNS chunk"});
    QByteArray badData = palettePng(8, 4, QByteArray(18, '\0'));
    badData[badData.size() - 13] = char(badData[badData.size() - 13] ^ 1);  // the IDAT's CRC
    cases.push_back({"IDAT with a bad CRC", badData, "damaged PNG data: IDAT: CRC error"});

    BmpShape zeroMasks{40, 32, 3};
    cases.push_back(
        {"BMP bit fields of no bits", bmpOf(zeroMasks, 1), "bit-field masks select no bits"});

    QByteArray cut = jpegOf(64, 32, 0, false);
    const qsizetype start = scanData(cut);
    cut = cut.left(start + (cut.size() - start) / 2) + "\xFF\xD9";
    cases.push_back({"JPEG data segment ending early", cut,
                     "damaged JPEG data: premature end of data segment"});
    QByteArray restarts = jpegOf(64, 32, 1, false);
    restarts[restarts.indexOf("\xFF\xD0", scanData(restarts)) + 1] = '\xD3';
    cases.push_back({"JPEG restart marker out of turn", restarts,
                     "damaged JPEG data: found marker 0xd3 instead of RST0"});
    // Two bytes found to make libjpeg-turbo's arithmetic decoder overflow a magnitude.
    QByteArray arithmetic = jpegOf(64, 32, 0, true);
    arithmetic[scanData(arithmetic) + 376] = char(8);
    arithmetic[scanData(arithmetic) + 380] = char(174);
    cases.push_back({"JPEG arithmetic code", arithmetic, "damaged JPEG data: bad arithmetic code"});
    // A bit flipped in arithmetic-coded data: the decoder loses its way without a word and stops
    // short of the next marker, at the end of the image or at a restart.
    const struct {
        int restartRows;
        qsizetype at;
        const char* reason;
    } flips[] = {
        {0, 605, "damaged JPEG data: 2 extraneous bytes before marker 0xd9"},
        {1, 360, "damaged JPEG data: 2 extraneous bytes before marker 0xd0"},
        {1, 738, "damaged JPEG data: 1 extraneous byte before marker 0xd9"},
    };
    for (const auto& flip : flips) {
        QByteArray flipped = jpegOf(64, 32, flip.restartRows, true);
        flipped[scanData(flipped) + flip.at] = char(flipped[scanData(flipped) + flip.at] ^ 0x10);
        cases.push_back({"JPEG arithmetic data with a bit flipped", flipped, flip.reason});
    }
    return cases;
}

TEST(DamagedPictures, AreRefusedWithTheDamageNamed) {
    for (const Damage& damage : damagedPictures()) {
        SCOPED_TRACE(damage.name);
        const PictureLoadResult result = load(damage.bytes);
        EXPECT_EQ(result.error ? result.error->reason : "loaded", damage.reason);
    }
}

// The same pictures undamaged load, and warnings that lose no pixel stay dropped: bytes
// between the last scan and the end marker after Huffman-coded data, zeros after
// arithmetic-coded data (flushed but not trimmed).
TEST(DamagedPictures, TheirWholeFormsLoad) {
    QByteArray rows8("\0\0\1\2\3\0\1\2\3\0\0\1\2\3\0\1\2\3", 18);
    QByteArray transparency;
    appendPngChunk(transparency, QByteArray("tRNS\x00\xFF\x80", 7));
    QByteArray extraneous = jpegOf(64, 32, 0, false);
    extraneous.insert(extraneous.size() - 2, "\x01\x02\x03", 3);
    QByteArray untrimmed = jpegOf(64, 32, 0, true);
    untrimmed.insert(untrimmed.size() - 2, QByteArray(3, '\0'));
    const QByteArray whole[] = {
        palettePng(8, 4, rows8),
        palettePng(8, 4, QByteArray(18, '\0'), transparency),
        bmpOf({40, 32, 3, false, {0x00FF0000, 0x0000FF00, 0x000000FF, 0}}, 1),
        jpegOf(64, 32, 1, false),
        jpegOf(64, 32, 0, true),
        extraneous,
        untrimmed,
    };
    for (const QByteArray& bytes : whole) {
        const PictureLoadResult result = load(bytes);
        EXPECT_TRUE(result.picture) << result.error->reason;
    }
}

}  // namespace
}  // namespace grivane
