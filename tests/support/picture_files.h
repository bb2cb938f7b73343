// Picture files for the bad-picture tables: damaged copies of real pictures, forged headers,
// and the GIFs Qt cannot write, all built in memory.
#pragma once

#include <cstdint>
#include <iterator>
#include <vector>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QSize>

namespace grivane::test {

inline constexpr QRgb kGif[] = {0xFF123456, 0xFFFFFFFF, 0xFF000000, 0xFF808080};

// Four greys in diagonal stripes, so that a row left out or read wrong changes the picture.
inline QImage stripes(int width, int height, QImage::Format format = QImage::Format_RGB32) {
    const QRgb greys[] = {0xFFFFFFFF, 0xFFC0C0C0, 0xFF808080, 0xFF000000};
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) image.setPixel(x, y, greys[(x + y) % 4]);
    }
    return image.convertToFormat(format);
}

// Overwrites the bytes from a third to two thirds of the way through.
inline QByteArray corrupted(QByteArray bytes) {
    for (qsizetype i = bytes.size() / 3; i < bytes.size() * 2 / 3; ++i) bytes[i] = char(0xA5 ^ i);
    return bytes;
}

inline void appendBigEndian32(QByteArray& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.append(char((value >> shift) & 0xFF));
}

inline void appendLittleEndian(QByteArray& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.append(char((value >> (8 * i)) & 0xFF));
}

inline std::uint32_t crc32(const QByteArray& bytes) {
    std::uint32_t crc = 0xFFFFFFFF;
    for (char c : bytes) {
        crc ^= static_cast<std::uint8_t>(c);
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

inline void appendPngChunk(QByteArray& png, const QByteArray& typeAndData) {
    appendBigEndian32(png, static_cast<std::uint32_t>(typeAndData.size() - 4));
    png.append(typeAndData);
    appendBigEndian32(png, crc32(typeAndData));
}

// A zlib stream of `matches` copies of 258 zero bytes (one literal, then length-258 matches at
// distance 1, in fixed Huffman codes): about 13 bits for every 258 bytes it inflates to. An
// unfinished stream has neither the end of its block nor its check value.
inline QByteArray zeroBomb(std::size_t matches, bool finished = true) {
    QByteArray out("\x78\x01", 2);
    std::uint64_t buffer = 0;
    int bits = 0;
    const auto put = [&](std::uint32_t value, int count, bool huffman) {
        for (int i = 0; i < count; ++i) {
            const int bit = huffman ? (value >> (count - 1 - i)) & 1 : (value >> i) & 1;
            buffer |= std::uint64_t(bit) << bits;
            if (++bits == 8) {
                out.append(char(buffer));
                buffer = 0;
                bits = 0;
            }
        }
    };
    put(1, 1, false);    // the final block
    put(1, 2, false);    // of fixed codes
    put(0x30, 8, true);  // literal 0
    for (std::size_t i = 0; i < matches; ++i) {
        put(0xC5, 8, true);  // length 258 (code 285)
        put(0, 5, true);     // distance 1 (code 0)
    }
    if (finished) put(0, 7, true);  // end of block
    if (bits > 0) out.append(char(buffer));
    if (!finished) return out;
    const std::uint64_t size = 1 + 258 * std::uint64_t(matches);
    appendBigEndian32(out, static_cast<std::uint32_t>((size % 65521) << 16 | 1));
    return out;
}

// A PNG whose IHDR announces the size, followed by an empty IDAT: no pixel data at all.
inline QByteArray forgedPngHeader(std::uint32_t width, std::uint32_t height) {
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
inline QByteArray forgedBmpHeader(std::uint32_t width, std::uint32_t height) {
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
inline QByteArray forgedGifHeader(std::uint32_t width, std::uint32_t height) {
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

// A JPEG's start and baseline frame header announcing the size, three components, no data.
inline QByteArray forgedJpegHeader(std::uint16_t width, std::uint16_t height) {
    QByteArray jpeg("\xFF\xD8\xFF\xC0\x00\x11\x08", 7);
    jpeg.append(char(height >> 8)).append(char(height & 0xFF));
    jpeg.append(char(width >> 8)).append(char(width & 0xFF));
    jpeg.append("\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01\xFF\xD9", 12);
    return jpeg;
}

// A layered file's header of 32 bits a pixel announcing its canvas and frame count, with no
// frame behind it.
inline QByteArray forgedLayeredHeader(std::uint16_t width, std::uint16_t height,
                                      std::uint16_t frames) {
    QByteArray file;
    appendLittleEndian(file, 128, 4);
    appendLittleEndian(file, 0xA5E0, 2);
    appendLittleEndian(file, frames, 2);
    appendLittleEndian(file, width, 2);
    appendLittleEndian(file, height, 2);
    appendLittleEndian(file, 32, 2);
    return file + QByteArray(128 - file.size(), '\0');
}

// Ends a GIF whose image descriptor and minimum code size are written: the LZW codes, each
// codeBits wide (the generators send clear codes often enough that the width never grows),
// packed from the lowest bit, in sub-blocks of at most 255 bytes, then the block terminator
// and the trailer.
inline void appendGifCodes(QByteArray& gif, const std::vector<int>& codes, int codeBits) {
    QByteArray data;
    unsigned buffer = 0;
    int bits = 0;
    for (int code : codes) {
        buffer |= static_cast<unsigned>(code) << bits;
        for (bits += codeBits; bits >= 8; bits -= 8, buffer >>= 8) data.append(char(buffer & 0xFF));
    }
    if (bits > 0) data.append(char(buffer & 0xFF));
    for (qsizetype at = 0; at < data.size(); at += 255) {
        const QByteArray block = data.mid(at, 255);
        gif.append(char(block.size())).append(block);
    }
    gif.append('\0').append(';');
}

// Qt reads GIF but does not write it: a 4-colour GIF89a whose LZW stream sends a clear code
// every two pixels, so that every code stays 3 bits wide.
inline QByteArray gifOf(int width, int height, const std::vector<int>& indices,
                        int transparentIndex,
                        const std::vector<QRgb>& colors = {std::begin(kGif), std::end(kGif)}) {
    QByteArray gif("GIF89a");
    appendLittleEndian(gif, width, 2);
    appendLittleEndian(gif, height, 2);
    gif.append(char(0xF1)).append(char(0)).append(char(0));  // global table of 4 entries
    for (QRgb rgb : colors)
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
    appendGifCodes(gif, codes, 3);
    return gif;
}

// The picture as the file its format would hold.
inline QByteArray encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Files cut short in their pixel data or overwritten in the middle, as an interrupted copy or a
// bad disk leaves them, and headers announcing a huge size with nothing behind them; each with
// what the picture loader makes of it.
struct DamagedPicture {
    const char* name;
    QByteArray bytes;
    const char* reason;  // the loader's words; nullptr when the file loads
    QSize announced;     // valid when refused as too large, on what the header says
};

// A file whose data ends before its last pixel is refused in every format, and so is damaged
// compressed data; overwritten BMP bytes are read as pixels, since the format cannot tell:
// these load, 40 x 20.
inline std::vector<DamagedPicture> damagedPictures() {
    const QByteArray png = encoded(stripes(40, 20), "PNG");
    const QByteArray bmp = encoded(stripes(40, 20), "BMP");
    const QByteArray alphaBmp = encoded(stripes(40, 20, QImage::Format_ARGB32), "BMP");
    const QByteArray paletteBmp = encoded(stripes(40, 20, QImage::Format_Indexed8), "BMP");
    std::vector<int> indices(40 * 20);
    for (std::size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<int>(i % 4);
    const QByteArray gif = gifOf(40, 20, indices, /*transparentIndex=*/-1);
    const QByteArray jpeg = encoded(stripes(40, 20), "JPEG");

    const char* const cutShort = "the file ends before the picture does";
    return {
        {"truncated.png", png.left(png.size() / 2), cutShort, {}},
        {"corrupted.png",
         corrupted(png),
         "damaged PNG data: PNG unsigned integer out of range",
         {}},
        {"truncated.bmp", bmp.left(bmp.size() / 2), cutShort, {}},
        {"truncated-alpha.bmp", alphaBmp.left(alphaBmp.size() - 100), cutShort, {}},
        {"corrupted.bmp", corrupted(bmp), nullptr, {}},
        {"truncated-palette.bmp", paletteBmp.left(paletteBmp.size() / 2), cutShort, {}},
        {"truncated.gif", gif.left(gif.size() / 2), cutShort, {}},
        {"truncated.jpg", jpeg.left(jpeg.size() / 2), cutShort, {}},
        {"signature-only.jpg", QByteArray("\xFF\xD8", 2), cutShort, {}},
        {"corrupted.gif",
         corrupted(gif),
         "damaged GIF data: Image is defective, decoding aborted",
         {}},
        {"huge.png",
         forgedPngHeader(60000, 60000),
         "the picture is 60000 x 60000 pixels; at most 240 x 128 are accepted",
         {60000, 60000}},
        {"huge.gif",
         forgedGifHeader(60000, 60000),
         "the picture is 60000 x 60000 pixels; at most 240 x 128 are accepted",
         {60000, 60000}},
        {"large.bmp",
         forgedBmpHeader(16000, 16000),
         "the picture is 16000 x 16000 pixels; at most 240 x 128 are accepted",
         {16000, 16000}},
    };
}

}  // namespace grivane::test
