// Pictures of every kind each format has, built in memory from fixed seeds: PNG of every colour
// type, depth and interlace, BMP of every header, depth and compression, GIF and JPEG.
#pragma once

#include "support/picture_files.h"

#include <cstdint>
#include <string>
#include <vector>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>

namespace grivane::test {

// The name spells out the shape the bytes were built from, such as
// png-type3-depth4-interlaced-trns, so that a failing picture can be rebuilt from it and its seed.
struct CorpusPicture {
    std::string name;
    QByteArray bytes;
};

// A small generator from a fixed seed, the same on every run and platform.
class Samples {
public:
    // The multiplication spreads neighbouring seeds far apart, since the corpora count their seeds
    // upwards by one; unsigned overflow simply wraps.
    explicit Samples(std::uint32_t seed) : state_(seed * 2654435761u + 1) {}
    // Steps a linear congruential generator modulo 2^32 and returns a value from 0 to below - 1;
    // below must not be zero. The lowest bits of such a generator repeat quickly (bit 0 merely
    // alternates), so the low eight are dropped before the remainder is taken.
    std::uint32_t next(std::uint32_t below) {
        state_ = state_ * 1664525u + 1013904223u;
        return (state_ >> 8) % below;
    }

private:
    // Each draw advances this, so the order of calls decides the bytes: an extra draw in a builder
    // changes all that it draws afterwards.
    std::uint32_t state_;
};

// A zlib stream of stored (uncompressed) blocks: valid deflate without a compressor.
inline QByteArray storedZlib(const QByteArray& raw) {
    // The two header bytes announce deflate with a 32 KB window, and read as one number, 0x7801 =
    // 30721, they divide by 31 as zlib demands.
    QByteArray out("\x78\x01", 2);
    qsizetype at = 0;
    // The body runs once even for empty input, because a deflate stream needs a final block: empty
    // data becomes one block of length zero.
    do {
        // A stored block's length has 16 bits. 70000 bytes become a block of 65535 marked as not
        // final and one of 4465 marked final.
        const qsizetype length = std::min<qsizetype>(65535, raw.size() - at);
        // Bit 0 marks the final block and the two type bits stay 0 for stored; the rest of the
        // byte is padding, so the length begins on a byte boundary.
        out.append(char(at + length == raw.size() ? 1 : 0));
        appendLittleEndian(out, static_cast<std::uint32_t>(length), 2);
        // The length is repeated with its bits inverted as a check: 5 is followed by 0xFFFA.
        appendLittleEndian(out, static_cast<std::uint32_t>(~length & 0xFFFF), 2);
        out.append(raw.mid(at, length));
        at += length;
    } while (at < raw.size());
    // The Adler-32 checksum of the uncompressed bytes, stored big-endian although the block
    // lengths are little-endian. The single byte 97 gives a = 98 and b = 98, thus 0x00620062.
    std::uint32_t a = 1;
    std::uint32_t b = 0;
    for (char c : raw) {
        // Without the cast, a byte of 0x80 or more would count as negative where char is signed.
        a = (a + static_cast<std::uint8_t>(c)) % 65521;
        b = (b + a) % 65521;
    }
    appendBigEndian32(out, b << 16 | a);
    return out;
}

// The combination is not checked, so the caller must keep to what PNG allows. The default 13 x 11
// is no multiple of 8: rows below 8 bits can end inside a byte, and all seven interlace passes
// still have pixels.
struct PngShape {
    int colorType;  // 0 grey, 2 RGB, 3 palette, 4 grey+alpha, 6 RGBA
    int depth;
    bool interlaced = false;
    bool transparency = false;  // a tRNS chunk: a key colour, or alpha for palette entries
    int width = 13;
    int height = 11;
};

// Samples per pixel. Grey and palette pictures share the default, as a palette index is one
// sample.
inline int pngChannels(int colorType) {
    switch (colorType) {
        case 2:
            return 3;
        case 4:
            return 2;
        case 6:
            return 4;
        default:
            return 1;
    }
}

// One packed row of samples (MSB first below 8 bits, big-endian at 16) with filter byte 0.
inline QByteArray pngRow(const std::vector<std::uint32_t>& samples, int depth) {
    QByteArray row(1, '\0');
    if (depth >= 8) {
        for (std::uint32_t s : samples) {
            if (depth == 16) row.append(char(s >> 8));
            row.append(char(s & 0xFF));
        }
        return row;
    }
    unsigned buffer = 0;
    int bits = 0;
    for (std::uint32_t s : samples) {
        // Depths 1, 2 and 4 divide 8, so the count hits 8 exactly and no sample straddles two
        // bytes. At depth 4 the samples 5 and 10 make 0x5A.
        buffer = buffer << depth | s;
        bits += depth;
        if (bits == 8) {
            row.append(char(buffer));
            buffer = 0;
            bits = 0;
        }
    }
    // The last samples move to the high end of the byte: 13 one-bit samples leave five over,
    // shifted left by 3.
    if (bits > 0) row.append(char(buffer << (8 - bits)));
    return row;
}

// One generator feeds the samples, then the palette, then its alpha values, in that order. The
// chunks also have a fixed order: PLTE comes before tRNS, and both before IDAT.
inline QByteArray pngOf(const PngShape& shape, std::uint32_t seed) {
    Samples random(seed);
    const int channels = pngChannels(shape.colorType);
    const std::uint32_t top = 1u << shape.depth;
    // The palette is one entry short of what the depth can address, 15 at depth 4 and 255 at depth
    // 8, except at depth 1, where it keeps both entries.
    const int paletteSize = shape.colorType == 3 ? std::max(2, int(top) - 1) : 0;
    std::vector<std::uint32_t> samples;
    for (int i = 0; i < shape.width * shape.height * channels; ++i) {
        // Palette indices stay within the palette; other samples take any value, the
        // extremes often, where rounding differs most.
        const std::uint32_t any =
            random.next(4) == 0 ? (random.next(2) ? top - 1 : 0) : random.next(top);
        // At depth 4 the value 15 wraps to index 0 of the 15 entries. Without a palette the size
        // is 0, so the remainder must be taken for colour type 3 alone.
        samples.push_back(shape.colorType == 3 ? any % paletteSize : any);
    }

    QByteArray header("IHDR");
    appendBigEndian32(header, shape.width);
    appendBigEndian32(header, shape.height);
    header.append(char(shape.depth)).append(char(shape.colorType)).append('\0').append('\0');
    header.append(char(shape.interlaced ? 1 : 0));
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    appendPngChunk(png, header);
    // An ancillary chunk that readers have to pass over on the way to the palette and the data.
    // The length is given because the text holds a zero byte.
    appendPngChunk(png, QByteArray("tEXtComment\0skipped", 19));
    if (shape.colorType == 3) {
        QByteArray palette("PLTE");
        for (int i = 0; i < paletteSize * 3; ++i) palette.append(char(random.next(256)));
        appendPngChunk(png, palette);
    }
    if (shape.transparency) {
        QByteArray trns("tRNS");
        if (shape.colorType == 3) {
            // One alpha value fewer than there are entries; PNG treats entries without one as
            // opaque, so the last colour stays solid.
            for (int i = 0; i < paletteSize - 1; ++i) trns.append(char(random.next(256)));
        } else {
            // The key colour is the first pixel's, so that it occurs.
            for (int c = 0; c < channels; ++c)
                trns.append(char(samples[c] >> 8)).append(char(samples[c] & 0xFF));
        }
        appendPngChunk(png, trns);
    }

    QByteArray raw;
    // Samples lie row by row with the channels of a pixel together: in an RGB picture 13 wide,
    // channel 1 of pixel (2, 1) is at (13 + 2) * 3 + 1 = 46.
    const auto sampleAt = [&](int x, int y, int c) {
        return samples[(static_cast<std::size_t>(y) * shape.width + x) * channels + c];
    };
    if (!shape.interlaced) {
        for (int y = 0; y < shape.height; ++y) {
            std::vector<std::uint32_t> row;
            for (int x = 0; x < shape.width; ++x) {
                for (int c = 0; c < channels; ++c) row.push_back(sampleAt(x, y, c));
            }
            raw.append(pngRow(row, shape.depth));
        }
    } else {
        // The x and y starts and steps of the seven Adam7 passes. In a 13 x 11 picture the first
        // pass takes columns 0 and 8 of rows 0 and 8, four pixels in all.
        const int start[7][2] = {{0, 0}, {4, 0}, {0, 4}, {2, 0}, {0, 2}, {1, 0}, {0, 1}};
        const int step[7][2] = {{8, 8}, {8, 8}, {4, 8}, {4, 4}, {2, 4}, {2, 2}, {1, 2}};
        for (int pass = 0; pass < 7; ++pass) {
            // A pass without columns must add nothing at all. Without this check its rows would
            // still add their filter bytes and shift the data after them; a pass without rows ends
            // by itself in the loop below.
            if (start[pass][0] >= shape.width) continue;
            for (int y = start[pass][1]; y < shape.height; y += step[pass][1]) {
                std::vector<std::uint32_t> row;
                for (int x = start[pass][0]; x < shape.width; x += step[pass][0]) {
                    for (int c = 0; c < channels; ++c) row.push_back(sampleAt(x, y, c));
                }
                // Each row of a pass is packed on its own, with its own filter byte and padding,
                // as if the pass were a small picture.
                raw.append(pngRow(row, shape.depth));
            }
        }
    }
    appendPngChunk(png, QByteArray("IDAT") + storedZlib(raw));
    appendPngChunk(png, "IEND");
    return png;
}

// Every colour type at every depth it allows, plain and interlaced, with and without tRNS.
inline std::vector<CorpusPicture> pngCorpus() {
    const struct {
        int colorType;
        std::vector<int> depths;
    } types[] = {
        {0, {1, 2, 4, 8, 16}}, {2, {8, 16}}, {3, {1, 2, 4, 8}}, {4, {8, 16}}, {6, {8, 16}}};
    std::vector<CorpusPicture> corpus;
    std::uint32_t seed = 1;
    for (const auto& type : types) {
        for (int depth : type.depths) {
            for (bool interlaced : {false, true}) {
                for (bool transparency : {false, true}) {
                    // PNG forbids tRNS where the pixels carry alpha already. The skip uses up no
                    // seed, and leaves 52 pictures in all.
                    if (transparency && (type.colorType == 4 || type.colorType == 6)) continue;
                    PngShape shape{type.colorType, depth, interlaced, transparency};
                    const std::string name = "png-type" + std::to_string(type.colorType) +
                                             "-depth" + std::to_string(depth) +
                                             (interlaced ? "-interlaced" : "") +
                                             (transparency ? "-trns" : "");
                    // The seed follows the position in the list, so an entry added in the middle
                    // changes the contents of those after it.
                    corpus.push_back({name, pngOf(shape, seed++)});
                }
            }
        }
    }
    return corpus;
}

// The corpus fills this by position, so the order of the fields matters. A gap is used with the
// two RLE compressions only, and a core header has no place for compression, masks or direction.
struct BmpShape {
    int headerSize = 40;  // 12 (core), 16 or 64 (OS/2 2), 40, 52, 56, 108, 124
    int bits = 24;
    int compression = 0;  // 0 none, 1 RLE8, 2 RLE4, 3 bit fields
    bool topDown = false;
    std::uint32_t masks[4] = {0, 0, 0, 0};  // red, green, blue, alpha for bit fields
    int width = 13;
    int height = 7;
    int paletteSize = 0;  // 0: the whole palette the depth allows
    bool gaps = false;    // RLE: a jump in the second row, literal runs, an early end
};

// Runs of equal indices as RLE8 or RLE4 pairs, an end of line after each row, then the end.
// With gaps, the second row starts with a jump of 3 right and 1 up (the pixels passed over are
// never written), the third is written as literal runs, and the data ends two rows early.
inline QByteArray rleRows(const std::vector<std::vector<int>>& rows, bool four, bool gaps) {
    QByteArray out;
    for (std::size_t y = 0; y < rows.size(); ++y) {
        const std::vector<int>& row = rows[y];
        // With 7 rows this stops before the sixth, and only the end marker follows.
        if (gaps && y + 2 == rows.size()) break;
        std::size_t x = 0;
        if (gaps && y == 1) {
            // The escape 0, 2 moves the write position by the two bytes after it. As it also goes
            // up a row, the rest of this row lands one row higher, and so do the rows after it.
            out.append('\0').append('\2').append('\3').append('\1');
            x = 3;
        }
        if (gaps && y == 2) {
            // A 13-pixel row becomes 10 literal indices, and the 3 left over go through the
            // ordinary runs below.
            const std::size_t count = std::min<std::size_t>(row.size(), 10);
            out.append('\0').append(char(count));
            QByteArray literal;
            for (std::size_t i = 0; i < count; ++i) {
                if (!four) {
                    literal.append(char(row[i]));
                } else if (i % 2 == 0) {
                    // RLE4 puts two indices in a byte, the first in the high half; an odd last one
                    // gets a zero beside it.
                    literal.append(char(row[i] << 4 | (i + 1 < count ? row[i + 1] : 0)));
                }
            }
            // Literal data is padded to an even number of bytes: 10 indices take 5 bytes and one
            // pad in RLE4, but 10 bytes and none in RLE8.
            if (literal.size() % 2) literal.append('\0');
            out.append(literal);
            x = count;
        }
        while (x < row.size()) {
            std::size_t run = 1;
            while (x + run < row.size() && row[x + run] == row[x] && run < 255) ++run;
            // RLE4 alternates between the two halves of the value byte, so both hold the index: 7
            // is written as 0x77.
            out.append(char(run)).append(char(four ? (row[x] << 4 | row[x]) : row[x]));
            x += run;
        }
        out.append('\0').append('\0');
    }
    out.append('\0').append('\1');
    return out;
}

// Palette and pixels are made before the headers, which store their sizes and the offset of the
// pixels. A given palette size must not exceed what the depth can address, or indices would spill
// into their neighbours' bits.
inline QByteArray bmpOf(const BmpShape& shape, std::uint32_t seed) {
    Samples random(seed);
    const bool indexed = shape.bits <= 8;
    const int paletteSize = indexed ? (shape.paletteSize ? shape.paletteSize : 1 << shape.bits) : 0;
    // Core headers go with three-byte palette entries; the others pad each entry with a fourth,
    // zero byte.
    const int entryBytes = shape.headerSize == 12 ? 3 : 4;
    QByteArray palette;
    for (int i = 0; i < paletteSize; ++i) {
        for (int c = 0; c < 3; ++c) palette.append(char(random.next(256)));
        if (entryBytes == 4) palette.append('\0');
    }

    std::vector<std::vector<int>> indices(static_cast<std::size_t>(shape.height));
    QByteArray pixels;
    if (shape.compression == 1 || shape.compression == 2) {
        for (auto& row : indices) {
            int value = static_cast<int>(random.next(paletteSize));
            for (int x = 0; x < shape.width; ++x) {
                // The index is redrawn for about one pixel in three and otherwise carried on,
                // which gives the encoder runs to find.
                if (random.next(3) == 0) value = static_cast<int>(random.next(paletteSize));
                row.push_back(value);
            }
        }
        pixels = rleRows(indices, shape.compression == 2, shape.gaps);
    } else {
        // Rows are padded to a multiple of four bytes: 13 pixels of 24 bits are 312 bits, (312 +
        // 31) / 32 = 10 words, so 40 bytes.
        const int rowBytes = ((shape.width * shape.bits + 31) / 32) * 4;
        for (int y = 0; y < shape.height; ++y) {
            QByteArray row;
            unsigned buffer = 0;
            int bits = 0;
            for (int x = 0; x < shape.width; ++x) {
                if (indexed) {
                    buffer = buffer << shape.bits | random.next(paletteSize);
                    bits += shape.bits;
                    if (bits == 8) {
                        row.append(char(buffer));
                        buffer = 0;
                        bits = 0;
                    }
                } else {
                    // All bits are random, also those outside the masks of a bit-field picture, so
                    // a reader that fails to mask them off shows a different colour.
                    for (int b = 0; b < shape.bits / 8; ++b) row.append(char(random.next(256)));
                }
            }
            if (bits > 0) row.append(char(buffer << (8 - bits)));
            row.append(QByteArray(rowBytes - row.size(), '\0'));
            pixels.append(row);
        }
    }

    QByteArray info;
    appendLittleEndian(info, static_cast<std::uint32_t>(shape.headerSize), 4);
    if (shape.headerSize == 12) {
        appendLittleEndian(info, shape.width, 2);
        appendLittleEndian(info, shape.height, 2);
        appendLittleEndian(info, 1, 2);
        appendLittleEndian(info, shape.bits, 2);
    } else {
        // A negative height says that the first row stored is the top one: -7 is written as
        // 0xFFFFFFF9.
        appendLittleEndian(info, shape.width, 4);
        appendLittleEndian(
            info, static_cast<std::uint32_t>(shape.topDown ? -shape.height : shape.height), 4);
        appendLittleEndian(info, 1, 2);
        appendLittleEndian(info, shape.bits, 2);
        appendLittleEndian(info, shape.compression, 4);
        appendLittleEndian(info, static_cast<std::uint32_t>(pixels.size()), 4);
        appendLittleEndian(info, 2835, 4);
        appendLittleEndian(info, 2835, 4);
        // Zero stands for the full palette of the depth, so a count is written only for a
        // shortened one.
        appendLittleEndian(info, indexed && shape.paletteSize ? shape.paletteSize : 0, 4);
        appendLittleEndian(info, 0, 4);
        // The fields so far fill 40 bytes, so the header size decides how many masks fit: none at
        // 40, three at 52, four from 56 on.
        for (int m = 0; m < 4 && info.size() + 4 <= shape.headerSize; ++m) {
            appendLittleEndian(info, shape.masks[m], 4);
        }
        if (info.size() < shape.headerSize) {
            // The colour space "sRGB", then zeros for endpoints, gamma and the rest.
            if (shape.headerSize >= 108) info.append("BGRs", 4);
            info.append(QByteArray(shape.headerSize - info.size(), '\0'));
        }
    }
    QByteArray masks;  // a 40-byte header carries its bit fields after it
    if (shape.compression == 3 && shape.headerSize == 40) {
        for (int m = 0; m < 3; ++m) appendLittleEndian(masks, shape.masks[m], 4);
    }
    // The 14 bytes are the file header. A full 8-bit palette after a 40-byte header puts the
    // pixels at 14 + 40 + 1024 = 1078.
    const std::uint32_t offset = 14 + info.size() + masks.size() + palette.size();
    QByteArray bmp("BM");
    appendLittleEndian(bmp, offset + pixels.size(), 4);
    appendLittleEndian(bmp, 0, 4);
    appendLittleEndian(bmp, offset, 4);
    return bmp + info + masks + palette + pixels;
}

inline std::vector<CorpusPicture> bmpCorpus() {
    std::vector<CorpusPicture> corpus;
    std::uint32_t seed = 100;
    // Takes the shape by value, as it flips the direction for a second picture. That one has its
    // own seed, so its pixels are not the first one's turned over.
    const auto add = [&](const std::string& name, BmpShape shape) {
        corpus.push_back({"bmp-" + name, bmpOf(shape, seed++)});
        shape.topDown = true;
        // Core headers hold no signed height, and RLE data is defined for bottom-up pictures only.
        if (shape.headerSize != 12 && shape.compression != 1 && shape.compression != 2)
            corpus.push_back({"bmp-" + name + "-topdown", bmpOf(shape, seed++)});
    };
    for (int bits : {1, 4, 8, 24}) add("core-" + std::to_string(bits), {12, bits});
    for (int header : {40, 108, 124}) {
        const std::string h = std::to_string(header);
        for (int bits : {1, 4, 8, 16, 24, 32}) add(h + "-" + std::to_string(bits), {header, bits});
        add(h + "-rle8", {header, 8, 1});
        add(h + "-rle4", {header, 4, 2});
        add(h + "-565", {header, 16, 3, false, {0xF800, 0x07E0, 0x001F, 0}});
        add(h + "-444", {header, 16, 3, false, {0x0F00, 0x00F0, 0x000F, 0}});
        add(h + "-32-fields", {header, 32, 3, false, {0x00FF0000, 0x0000FF00, 0x000000FF, 0}});
        add(h + "-32-other-order", {header, 32, 3, false, {0x000000FF, 0x0000FF00, 0x00FF0000, 0}});
    }
    // These headers have room for the fourth mask, so they can declare alpha; the three masks
    // after a 40-byte header cannot.
    for (int header : {56, 108, 124}) {
        add(std::to_string(header) + "-32-alpha",
            {header, 32, 3, false, {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}});
        add(std::to_string(header) + "-1555",
            {header, 16, 3, false, {0x7C00, 0x03E0, 0x001F, 0x8000}});
    }
    add("40-8-short-palette", {40, 8, 0, false, {}, 13, 7, 200});
    add("124-32-10-bits", {124, 32, 3, false, {0x3FF00000, 0x000FFC00, 0x000003FF, 0}});
    // The masks give red 4 bits, green 9 and blue 3, so green has to be scaled down to 8 bits
    // while the others are scaled up.
    add("124-16-wide-green", {124, 16, 3, false, {0xF000, 0x0FF8, 0x0007, 0}});
    BmpShape gaps{40, 8, 1};
    gaps.gaps = true;
    add("40-rle8-jumps", gaps);
    // The assignment replaces the whole shape and clears the gaps flag, which is why it is set
    // again.
    gaps = {40, 4, 2};
    gaps.gaps = true;
    add("40-rle4-jumps", gaps);
    return corpus;
}

// These bytes come from Qt's encoder rather than from a seed, so they can differ between Qt
// installations. A quality of -1 leaves the choice to the encoder.
inline QByteArray written(const QImage& image, const char* format, int quality = -1,
                          bool progressive = false) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    writer.setProgressiveScanWrite(progressive);
    writer.write(image);
    return bytes;
}

// A picture with smooth and sharp parts, for lossy formats.
inline QImage gradient(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Red and green rise smoothly while blue flips from one pixel to the next like a
            // chessboard. At width 37 red ends at 36 * 255 / 37 = 248.
            image.setPixel(x, y, qRgb(x * 255 / width, y * 255 / height, (x ^ y) & 1 ? 255 : 0));
        }
    }
    return image;
}

// Filled by position in the corpus. The frame is not clipped to the screen, so it may lie inside
// it or hang over its edge.
struct GifFrame {
    int left = 0;
    int top = 0;
    int width = 9;
    int height = 5;
    bool interlaced = false;
    int localColors = 0;  // 0: the global table
    int transparentIndex = -1;
    int codeBits = 0;  // 0: as the table needs; more lets indices run past the table
};

// A GIF of one frame on a screen of its own size, with tables of 4 to 256 colours. The LZW
// stream sends a clear code every two pixels, so that every code keeps the first width.
inline QByteArray gifFrameOf(int screenWidth, int screenHeight, int globalColors, int background,
                             const GifFrame& frame, std::uint32_t seed) {
    Samples random(seed);
    // The smallest number of bits that can count the colours, at least 1. GIF tables hold exactly
    // a power of two entries, so the colour counts must be powers of two: 5 would announce 8
    // entries but write 5.
    const auto tableBits = [](int colors) {
        int bits = 1;
        while ((1 << bits) < colors) ++bits;
        return bits;
    };
    QByteArray gif("GIF89a");
    appendLittleEndian(gif, screenWidth, 2);
    appendLittleEndian(gif, screenHeight, 2);
    // The high bit announces the table and the low three bits hold its bits less one: 256 colours
    // give 0x87, 4 give 0x81.
    gif.append(char(globalColors ? 0x80 | (tableBits(globalColors) - 1) : 0));
    gif.append(char(background)).append('\0');
    for (int i = 0; i < globalColors * 3; ++i) gif.append(char(random.next(256)));
    if (frame.transparentIndex >= 0) {
        // The control block with the transparent index has to precede the image it applies to. Its
        // length is given because it contains zero bytes.
        gif.append("\x21\xF9\x04\x01\x00\x00", 6).append(char(frame.transparentIndex)).append('\0');
    }
    gif.append(',');
    appendLittleEndian(gif, frame.left, 2);
    appendLittleEndian(gif, frame.top, 2);
    appendLittleEndian(gif, frame.width, 2);
    appendLittleEndian(gif, frame.height, 2);
    const int colors = frame.localColors ? frame.localColors : globalColors;
    // Interlacing only sets the flag; the indices are random, so there is no row order to
    // rearrange.
    gif.append(char((frame.localColors ? 0x80 | (tableBits(frame.localColors) - 1) : 0) |
                    (frame.interlaced ? 0x40 : 0)));
    for (int i = 0; i < frame.localColors * 3; ++i) gif.append(char(random.next(256)));

    // GIF allows no code size below 2, even for a table of two colours. With codeBits 4 and 4
    // colours the indices run to 15, and those from 4 on have no colour.
    const int minimum = frame.codeBits ? frame.codeBits : std::max(2, tableBits(colors));
    const int indices = frame.codeBits ? 1 << frame.codeBits : colors;
    gif.append(char(minimum));
    const int clear = 1 << minimum;
    std::vector<int> codes;
    for (int i = 0; i < frame.width * frame.height; ++i) {
        // At minimum 2 the clear code is 4 and the end code 5, both 3 bits wide. Two indices after
        // a clear fill only entry 6; a third would fill 7 and widen the codes to 4 bits.
        if (i % 2 == 0) codes.push_back(clear);
        codes.push_back(static_cast<int>(random.next(indices)));
    }
    codes.push_back(clear + 1);
    appendGifCodes(gif, codes, minimum + 1);
    return gif;
}

inline std::vector<CorpusPicture> jpegAndGifCorpus() {
    std::vector<CorpusPicture> corpus;
    // Neither 37 nor 21 is a multiple of 8, so the JPEG blocks at the right and bottom edges are
    // only partly picture.
    const QImage color = gradient(37, 21);
    corpus.push_back({"jpeg-baseline", written(color, "JPEG")});
    corpus.push_back({"jpeg-quality-100", written(color, "JPEG", 100)});
    corpus.push_back({"jpeg-progressive", written(color, "JPEG", 75, true)});
    corpus.push_back(
        {"jpeg-grey", written(color.convertToFormat(QImage::Format_Grayscale8), "JPEG")});
    corpus.push_back({"jpeg-240x128", written(gradient(240, 128), "JPEG")});

    std::vector<int> indices(9 * 5);
    Samples random(7);
    // The next two pictures share these indices and differ only in whether index 2 is transparent.
    for (int& index : indices) index = static_cast<int>(random.next(4));
    corpus.push_back({"gif-opaque", gifOf(9, 5, indices, -1)});
    corpus.push_back({"gif-transparent", gifOf(9, 5, indices, 2)});
    corpus.push_back({"gif-256-colours", gifFrameOf(9, 5, 256, 0, {}, 11)});
    // Nineteen rows give the four interlace passes 3, 2, 5 and 9 rows.
    corpus.push_back({"gif-interlaced", gifFrameOf(7, 19, 16, 0, {0, 0, 7, 19, true}, 12)});
    corpus.push_back({"gif-local-table", gifFrameOf(9, 5, 4, 0, {0, 0, 9, 5, false, 32}, 13)});
    // There is no global table here, so the colours can come from the frame's own table only.
    corpus.push_back(
        {"gif-local-transparent", gifFrameOf(9, 5, 0, 0, {0, 0, 9, 5, false, 8, 3}, 14)});
    corpus.push_back({"gif-frame-inside", gifFrameOf(12, 9, 8, 2, {2, 3, 5, 4}, 15)});
    corpus.push_back(
        {"gif-frame-inside-transparent", gifFrameOf(12, 9, 8, 5, {2, 3, 5, 4, false, 0, 5}, 16)});
    // The frame reaches to column 13 and row 8 on a screen of 8 x 6, so part of its data falls
    // outside.
    corpus.push_back({"gif-frame-overhanging", gifFrameOf(8, 6, 8, 1, {4, 3, 9, 5}, 17)});
    corpus.push_back(
        {"gif-index-past-table", gifFrameOf(9, 5, 4, 0, {0, 0, 9, 5, false, 0, -1, 4}, 18)});
    corpus.push_back(
        {"gif-frame-inside-local-table", gifFrameOf(12, 9, 8, 3, {2, 3, 5, 4, false, 16}, 19)});
    return corpus;
}

}  // namespace grivane::test
