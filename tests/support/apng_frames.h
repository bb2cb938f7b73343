// An animated PNG read back frame by frame in tests, with every chunk's CRC and the sequence
// numbers checked: Debian's libpng and ImageMagick (without ffmpeg) read only its first frame.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>
#include <zlib.h>

namespace grivane::test {

// Only the pixels are decoded. The remaining members are the numbers of the frame's fcTL chunk as
// stored: nothing is composed onto an earlier frame, and a test has to apply dispose and blend
// itself if it needs the picture as shown.
struct ApngFrame {
    std::vector<std::uint32_t> pixels;  // 0xAARRGGBB, row by row; alpha 0xFF without alpha
    int delayNumerator = 0;
    int delayDenominator = 0;
    int xOffset = 0;
    int yOffset = 0;
    int dispose = 0;
    int blend = 0;
};

struct ApngFrames {
    // When it is set, the other members hold whatever had been read up to that point, so check it
    // first.
    std::string error;  // empty when the file read cleanly
    int width = 0;
    int height = 0;
    // Stays -1 when the file has no acTL chunk; a stored 0 means endless repetition.
    int plays = -1;
    std::vector<ApngFrame> frames;
};

namespace apng_detail {

// The caller makes sure that the bytes are there. The result holds at most four of them: 0x01 0xF4
// read as two bytes gives 500.
inline std::uint32_t bigEndian(const std::uint8_t* at, int bytes) {
    std::uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) value = value << 8 | at[i];
    return value;
}

// Picks whichever of left, above and upper left is nearest to a + b - c. With 10, 20 and 15 the
// estimate is 15, so c wins. Ties go to a, then to b, and this order must stay, or the rows decode
// differently from how they were filtered.
inline int paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = p > a ? p - a : a - p;
    const int pb = p > b ? p - b : b - p;
    const int pc = p > c ? p - c : c - p;
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// The frame's rows inflated and unfiltered into pixels; false on damage.
inline bool decodeRows(const std::vector<std::uint8_t>& packed, int width, int height, int channels,
                       std::vector<std::uint32_t>& pixels) {
    const std::size_t stride = static_cast<std::size_t>(width) * channels;
    // Each row is preceded by one byte naming its filter, hence stride + 1.
    std::vector<std::uint8_t> raw((stride + 1) * static_cast<std::size_t>(height));
    uLongf size = static_cast<uLongf>(raw.size());
    // Both directions are caught: too much data does not fit the buffer and makes uncompress fail,
    // too little leaves size below the expected length.
    if (uncompress(raw.data(), &size, packed.data(), static_cast<uLong>(packed.size())) != Z_OK ||
        size != raw.size()) {
        return false;
    }
    // The row above the first one counts as zeros.
    std::vector<std::uint8_t> previous(stride, 0);
    pixels.clear();
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = raw.data() + static_cast<std::size_t>(y) * (stride + 1);
        const int filter = row[0];
        std::uint8_t* line = row + 1;
        for (std::size_t i = 0; i < stride; ++i) {
            // Unfiltering happens in place from left to right, so the byte one pixel to the left
            // is already restored when it is needed. The first pixel has no left neighbour and
            // takes 0.
            const int a = i >= static_cast<std::size_t>(channels) ? line[i - channels] : 0;
            const int b = previous[i];
            const int c = i >= static_cast<std::size_t>(channels) ? previous[i - channels] : 0;
            // A valid prediction is never negative, which leaves -1 free to mark an unknown filter
            // number.
            const int predicted = filter == 0   ? 0
                                  : filter == 1 ? a
                                  : filter == 2 ? b
                                  : filter == 3 ? (a + b) / 2
                                  : filter == 4 ? paeth(a, b, c)
                                                : -1;
            if (predicted < 0) return false;
            // The sum wraps at 256, as the filters require: 200 + 100 is stored as 44.
            line[i] = static_cast<std::uint8_t>(line[i] + predicted);
        }
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* p = line + static_cast<std::size_t>(x) * channels;
            const std::uint32_t alpha = channels == 4 ? p[3] : 0xFF;
            pixels.push_back(alpha << 24 | std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 |
                             p[2]);
        }
        // Keeps the restored row, not the filtered one, as the upper neighbour for the next.
        previous.assign(line, line + stride);
    }
    return true;
}

}  // namespace apng_detail

// Reads 8-bit RGB and RGBA APNGs, the kinds Grivane writes.
inline ApngFrames readApng(const std::vector<std::uint8_t>& file) {
    using apng_detail::bigEndian;
    ApngFrames out;
    // Notes the reason and returns a copy of the result, so that each check can leave the reader
    // in one statement.
    const auto fail = [&](std::string why) {
        out.error = std::move(why);
        return out;
    };
    static const std::uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (file.size() < 8 || !std::equal(signature, signature + 8, file.begin())) {
        return fail("no PNG signature");
    }
    int channels = 0;
    std::uint32_t declaredFrames = 0;
    std::uint32_t sequence = 0;
    bool sawEnd = false;
    std::vector<std::uint8_t> packed;
    // Frame data is decoded when the next fcTL or IEND ends it.
    const auto finishFrame = [&]() {
        // Nothing is waiting at the first fcTL. A frame that received no data also passes here and
        // is caught by the pixel count at the end.
        if (out.frames.empty() || packed.empty()) return true;
        ApngFrame& frame = out.frames.back();
        const bool clean =
            apng_detail::decodeRows(packed, out.width, out.height, channels, frame.pixels);
        packed.clear();
        return clean;
    };
    for (std::size_t at = 8; at < file.size();) {
        // A chunk has 12 bytes around its data: length, type and CRC, four each.
        if (file.size() - at < 12) return fail("a chunk is cut short");
        const std::uint32_t length = bigEndian(&file[at], 4);
        // The 12 is taken from the bytes left rather than added to the length, so a huge stored
        // length cannot wrap around and pass.
        if (file.size() - at - 12 < length) return fail("a chunk is cut short");
        const std::string type(reinterpret_cast<const char*>(&file[at + 4]), 4);
        const std::uint8_t* data = &file[at + 8];
        // The CRC covers the type and the data but not the length field.
        const uLong crc = crc32(0, &file[at + 4], length + 4);
        if (crc != bigEndian(data + length, 4)) return fail(type + ": wrong CRC");
        // Moves on before the chunk is examined; data still points at the current one.
        at += 12 + length;
        if (type == "IHDR") {
            out.width = static_cast<int>(bigEndian(data, 4));
            out.height = static_cast<int>(bigEndian(data + 4, 4));
            if (data[8] != 8 || (data[9] != 2 && data[9] != 6) || data[12] != 0) {
                return fail("not 8-bit RGB or RGBA without interlace");
            }
            channels = data[9] == 6 ? 4 : 3;
        } else if (type == "acTL") {
            declaredFrames = bigEndian(data, 4);
            out.plays = static_cast<int>(bigEndian(data + 4, 4));
        } else if (type == "fcTL") {
            // The waiting data belongs to the last frame in the list, so it must be decoded before
            // the new frame is appended.
            if (!finishFrame()) return fail("a frame's rows are damaged");
            // fcTL and fdAT share one running number from 0. With one fdAT per frame, the first
            // fcTL has 0, the second 1 and its fdAT 2.
            if (bigEndian(data, 4) != sequence++) return fail("fcTL out of sequence");
            // decodeRows takes the picture's size for each frame, so a smaller frame cannot be
            // read here.
            if (bigEndian(data + 4, 4) != static_cast<std::uint32_t>(out.width) ||
                bigEndian(data + 8, 4) != static_cast<std::uint32_t>(out.height)) {
                return fail("a frame of another size than the picture");
            }
            ApngFrame frame;
            frame.xOffset = static_cast<int>(bigEndian(data + 12, 4));
            frame.yOffset = static_cast<int>(bigEndian(data + 16, 4));
            frame.delayNumerator = static_cast<int>(bigEndian(data + 20, 2));
            frame.delayDenominator = static_cast<int>(bigEndian(data + 22, 2));
            frame.dispose = data[24];
            frame.blend = data[25];
            out.frames.push_back(std::move(frame));
        } else if (type == "IDAT") {
            // IDAT has to follow exactly one fcTL, so a still image kept outside the animation is
            // refused.
            if (out.frames.size() != 1) return fail("IDAT that is not the first frame's");
            packed.insert(packed.end(), data, data + length);
        } else if (type == "fdAT") {
            if (out.frames.size() < 2) return fail("fdAT before the second fcTL");
            if (bigEndian(data, 4) != sequence++) return fail("fdAT out of sequence");
            // Skips the four bytes of the sequence number; the rest continues the compressed
            // stream.
            packed.insert(packed.end(), data + 4, data + length);
        } else if (type == "IEND") {
            if (!finishFrame()) return fail("a frame's rows are damaged");
            // The position is already past this chunk, so equality means that nothing follows it.
            sawEnd = at == file.size();
        }
    }
    if (!sawEnd) return fail("no IEND at the end");
    if (declaredFrames != out.frames.size()) return fail("acTL counts another number of frames");
    for (const ApngFrame& frame : out.frames) {
        if (frame.pixels.size() !=
            static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height)) {
            return fail("a frame without rows");
        }
    }
    return out;
}

}  // namespace grivane::test
