// encodePng through libpng, into memory.
#include "picture/png_writer.h"

#include <algorithm>
#include <csetjmp>
#include <png.h>
#include <string_view>
#include <zlib.h>

namespace grivane {

namespace {

// Turns pixels held in memory into complete PNG files, also in memory. Samples already in PNG
// order enter through encodePng and 32-bit colour words through encodeArgbPng, which first tries a
// small palette and otherwise unpacks the words for encodePng; both routes end in writeRows, where
// libpng is driven. Animated pictures do not pass through libpng: encodeAnimatedPng lays out the
// chunks itself and deflates each frame with zlib. The calls share no state, and each entry point
// checks its sizes before it reads a pixel, giving nothing when they do not fit.
int channelCount(PngChannels channels) {
    switch (channels) {
        case PngChannels::Grey:
            return 1;
        case PngChannels::GreyAlpha:
            return 2;
        case PngChannels::Rgb:
            return 3;
        case PngChannels::Rgba:
            return 4;
    }
    return 0;
}

// Must stay in step with channelCount: libpng takes the bytes to read from a row from this type,
// while encodePng spaces the rows by the count.
int colorType(PngChannels channels) {
    switch (channels) {
        case PngChannels::Grey:
            return PNG_COLOR_TYPE_GRAY;
        case PngChannels::GreyAlpha:
            return PNG_COLOR_TYPE_GRAY_ALPHA;
        case PngChannels::Rgb:
            return PNG_COLOR_TYPE_RGB;
        case PngChannels::Rgba:
            return PNG_COLOR_TYPE_RGB_ALPHA;
    }
    return PNG_COLOR_TYPE_RGB;
}

// libpng hands over the file piece by piece; the io pointer is the vector that writeRows
// registered, and the pieces are joined in the order they come.
void append(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Has nothing to do, but is passed all the same: for a null flush function libpng uses its
// default, which takes the io pointer for a FILE.
void flush(png_structp) {}

// Writing from memory into memory fails only on our own arguments, which are checked first;
// libpng's words would reach stderr without a file's name.
void quiet(png_structp, png_const_charp) {}
// libpng requires that an error handler does not return, so this jumps back to the setjmp in
// writeRows, which turns the failure into an empty result.
[[noreturn]] void fail(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// Rows ready for libpng: 8-bit samples, or packed indices with their palette.
struct PngRows {
    int width = 0;
    int height = 0;
    // Bits a sample: 8 for plain samples; 1, 2 or 4 for palette indices.
    int depth = 8;
    int colorType = PNG_COLOR_TYPE_RGB;
    // The distance from one row's start to the next in data; for packed indices it is rounded up
    // to whole bytes.
    std::size_t rowBytes = 0;
    // Borrowed, not owned: the samples must outlive the call of writeRows.
    const std::uint8_t* data = nullptr;
    // Sixteen places, as many as FewColors can collect; only the first count are written.
    png_color palette[16] = {};
    png_byte alphas[16] = {};
    int count = 0;       // palette entries
    int alphaCount = 0;  // tRNS entries: up to the last one not opaque
    int level = -1;      // zlib's level; -1 leaves libpng's default
};

std::optional<std::vector<std::uint8_t>> writeRows(const PngRows& rows) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, fail, quiet);
    if (!png) return std::nullopt;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return std::nullopt;
    }
    // Constructed before setjmp, so that a jump back finds it alive and the return there frees it.
    std::vector<std::uint8_t> out;
    // Gives 0 when first passed; a later error in libpng arrives here a second time with 1, and
    // the structures are released on this path instead of at the end.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return std::nullopt;
    }
    png_set_write_fn(png, &out, append, flush);
    if (rows.level >= 0) png_set_compression_level(png, rows.level);
    // Bytes of packed indices are no quantities, so predicting one from its neighbours gains
    // little; the rows go out unfiltered.
    if (rows.colorType == PNG_COLOR_TYPE_PALETTE) {
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    }
    png_set_IHDR(png, info, static_cast<png_uint_32>(rows.width),
                 static_cast<png_uint_32>(rows.height), rows.depth, rows.colorType,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (rows.colorType == PNG_COLOR_TYPE_PALETTE) {
        // The palette and its transparency have to be in info before png_write_info, which writes
        // the chunks that precede the image data.
        png_set_PLTE(png, info, rows.palette, rows.count);
        if (rows.alphaCount > 0) png_set_tRNS(png, info, rows.alphas, rows.alphaCount, nullptr);
    }
    png_write_info(png, info);
    for (int y = 0; y < rows.height; ++y) {
        png_write_row(png, rows.data + static_cast<std::size_t>(y) * rows.rowBytes);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> encodePng(int width, int height, PngChannels channels,
                                                   std::span<const std::uint8_t> samples) {
    const int count = channelCount(channels);
    // The signs are tested first, since a negative size would turn huge in the conversion to
    // size_t. The samples must match exactly, with no padding between rows: 2 x 3 pixels of Rgb
    // take 18 bytes.
    if (width <= 0 || height <= 0 ||
        samples.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                              static_cast<std::size_t>(count)) {
        return std::nullopt;
    }
    PngRows rows;
    rows.width = width;
    rows.height = height;
    rows.colorType = colorType(channels);
    rows.rowBytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(count);
    rows.data = samples.data();
    return writeRows(rows);
}

namespace {

// The distinct colours of a picture of few colours, in the order first met, and each pixel's
// index among them; nothing when it has more than kMaxEntries.
struct FewColors {
    // As many colours as an index of 4 bits, the deepest that encodeIndexedPng packs, can name.
    static constexpr int kMaxEntries = 16;
    std::uint32_t entries[kMaxEntries] = {};
    int count = 0;

    // Adds a colour not met before and returns its new index. Once the table is full, known
    // colours are still found and a new one gives -1.
    int indexOf(std::uint32_t color) {
        for (int i = 0; i < count; ++i) {
            if (entries[i] == color) return i;
        }
        if (count == kMaxEntries) return -1;
        entries[count] = color;
        return count++;
    }
};

// 1, 2 or 4 bits a pixel, the leftmost pixel in the most significant bits, each row starting
// on a byte: PNG's packing of indexed rows.
std::optional<std::vector<std::uint8_t>> encodeIndexedPng(int width, int height,
                                                          std::span<const std::uint32_t> pixels,
                                                          int pixelsPerRow, bool withAlpha) {
    FewColors colors;
    // Without alpha the top byte is forced to FF, so colours that differ only there share one
    // entry: 0x00112233 and 0x80112233 both become 0xFF112233, and no tRNS entry results.
    const std::uint32_t opaque = withAlpha ? 0 : 0xFF000000u;
    // The indices, one byte a pixel, packed once the depth is known.
    std::vector<std::uint8_t> indices(static_cast<std::size_t>(width) *
                                      static_cast<std::size_t>(height));
    // The complement of the first colour cannot equal it, so the first pixel is sure to go through
    // indexOf. Reading pixels[0] relies on the size check in encodeArgbPng.
    std::uint32_t last = ~(pixels[0] | opaque);
    int lastIndex = 0;
    for (int y = 0; y < height; ++y) {
        const std::uint32_t* row = pixels.data() + static_cast<std::size_t>(y) * pixelsPerRow;
        std::uint8_t* out = indices.data() + static_cast<std::size_t>(y) * width;
        for (int x = 0; x < width; ++x) {
            const std::uint32_t color = row[x] | opaque;
            // A run of one colour is searched for once; its other pixels reuse lastIndex.
            if (color != last) {
                lastIndex = colors.indexOf(color);
                if (lastIndex < 0) return std::nullopt;
                last = color;
            }
            out[x] = static_cast<std::uint8_t>(lastIndex);
        }
    }
    // A picture written with alpha keeps an alpha channel when every pixel is opaque: an entry
    // no pixel uses, transparent, says so to readers that judge by the palette.
    if (withAlpha && std::none_of(colors.entries, colors.entries + colors.count,
                                  [](std::uint32_t color) { return color >> 24 != 0xFF; })) {
        // No entry equals 0 here, since all are opaque, so this adds one. With sixteen opaque
        // colours there is no room left, and the caller falls back to full RGBA.
        if (colors.indexOf(0) < 0) return std::nullopt;
    }
    // Chosen after the extra entry is in, which can deepen the rows: four opaque colours written
    // with alpha make five entries and take 4 bits, not 2.
    const int depth = colors.count <= 2 ? 1 : colors.count <= 4 ? 2 : 4;
    const int perByte = 8 / depth;
    // Rounded up to whole bytes: at depth 2 a byte holds 4 pixels, so a width of 5 takes (5 + 3) /
    // 4 = 2 bytes.
    const std::size_t rowBytes = (static_cast<std::size_t>(width) + perByte - 1) / perByte;
    // Starts zeroed, which the OR below depends on; unused bits at a row's end stay 0.
    std::vector<std::uint8_t> packed(rowBytes * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* in = indices.data() + static_cast<std::size_t>(y) * width;
        std::uint8_t* out = packed.data() + static_cast<std::size_t>(y) * rowBytes;
        for (int x = 0; x < width; ++x) {
            // At depth 2 the pixels 0, 1, 2 and 3 of a byte are shifted by 6, 4, 2 and 0.
            const int shift = 8 - depth * (x % perByte + 1);
            out[x / perByte] |= static_cast<std::uint8_t>(in[x] << shift);
        }
    }

    PngRows rows;
    rows.width = width;
    rows.height = height;
    rows.depth = depth;
    rows.colorType = PNG_COLOR_TYPE_PALETTE;
    rows.rowBytes = rowBytes;
    rows.data = packed.data();
    rows.count = colors.count;
    // A few colours in packed rows deflate well at the fastest level; at the default level zlib
    // took most of a large sheet's time for a few per cent of its size.
    rows.level = 1;
    for (int i = 0; i < colors.count; ++i) {
        const std::uint32_t color = colors.entries[i];
        rows.palette[i] = {static_cast<png_byte>(color >> 16), static_cast<png_byte>(color >> 8),
                           static_cast<png_byte>(color)};
        rows.alphas[i] = static_cast<png_byte>(color >> 24);
        // Ends as one past the last entry that is not opaque: alphas FF, 80, FF give 2. Readers
        // take entries beyond the tRNS chunk as opaque.
        if (rows.alphas[i] != 0xFF) rows.alphaCount = i + 1;
    }
    return writeRows(rows);
}

}  // namespace

std::optional<std::vector<std::uint8_t>> encodeArgbPng(int width, int height,
                                                       std::span<const std::uint32_t> pixels,
                                                       int pixelsPerRow, bool withAlpha) {
    // pixelsPerRow may exceed the width, for rows with padding. The last row must be padded too:
    // width 3, 4 a row and height 2 need 8 words.
    if (width <= 0 || height <= 0 || pixelsPerRow < width ||
        pixels.size() < static_cast<std::size_t>(pixelsPerRow) * static_cast<std::size_t>(height)) {
        return std::nullopt;
    }
    // An empty result, be it from too many colours or a failed write, leads on to the full-colour
    // encoding below.
    if (auto indexed = encodeIndexedPng(width, height, pixels, pixelsPerRow, withAlpha)) {
        return indexed;
    }
    std::vector<std::uint8_t> samples;
    samples.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                    (withAlpha ? 4 : 3));
    for (int y = 0; y < height; ++y) {
        const std::uint32_t* row = pixels.data() + static_cast<std::size_t>(y) * pixelsPerRow;
        for (int x = 0; x < width; ++x) {
            // The word holds alpha, red, green and blue from the top down, and PNG wants alpha
            // last: 0x80112233 becomes 11 22 33 80.
            samples.push_back(static_cast<std::uint8_t>(row[x] >> 16));
            samples.push_back(static_cast<std::uint8_t>(row[x] >> 8));
            samples.push_back(static_cast<std::uint8_t>(row[x]));
            if (withAlpha) samples.push_back(static_cast<std::uint8_t>(row[x] >> 24));
        }
    }
    return encodePng(width, height, withAlpha ? PngChannels::Rgba : PngChannels::Rgb, samples);
}

namespace {

// Writes the lowest `bytes` bytes of the value, highest first: 1000 in 2 bytes is 03 E8. Higher
// bytes are dropped.
void appendBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
    for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

// A chunk: its data's length, its type, the data, and the CRC of type and data.
void appendChunk(std::vector<std::uint8_t>& out, std::string_view type,
                 std::span<const std::uint8_t> data) {
    appendBigEndian(out, static_cast<std::uint32_t>(data.size()), 4);
    // The CRC leaves out the length, so its start is noted after that. An offset is kept rather
    // than a pointer, because the inserts may move the buffer.
    const std::size_t typeAt = out.size();
    out.insert(out.end(), type.begin(), type.end());
    out.insert(out.end(), data.begin(), data.end());
    const uLong crc = crc32(0, out.data() + typeAt, static_cast<uInt>(out.size() - typeAt));
    appendBigEndian(out, static_cast<std::uint32_t>(crc), 4);
}

// A frame's rows, each behind filter type 0 (none), deflated as one zlib stream.
std::optional<std::vector<std::uint8_t>> deflateFrame(int width, int height,
                                                      std::span<const std::uint32_t> pixels,
                                                      bool withAlpha) {
    std::vector<std::uint8_t> raw;
    raw.reserve(static_cast<std::size_t>(height) *
                (1 + static_cast<std::size_t>(width) * (withAlpha ? 4 : 3)));
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);
        for (int x = 0; x < width; ++x) {
            const std::uint32_t pixel =
                pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                       static_cast<std::size_t>(x)];
            raw.push_back(static_cast<std::uint8_t>(pixel >> 16));
            raw.push_back(static_cast<std::uint8_t>(pixel >> 8));
            raw.push_back(static_cast<std::uint8_t>(pixel));
            if (withAlpha) raw.push_back(static_cast<std::uint8_t>(pixel >> 24));
        }
    }
    // The most zlib can need for this input, so the buffer cannot be too small; compress2 then
    // replaces size with the bytes it really used.
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<std::uint8_t> packed(size);
    if (compress2(packed.data(), &size, raw.data(), static_cast<uLong>(raw.size()),
                  Z_BEST_COMPRESSION) != Z_OK) {
        return std::nullopt;
    }
    packed.resize(size);
    return packed;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> encodeAnimatedPng(int width, int height,
                                                           std::span<const AnimatedPngFrame> frames,
                                                           bool withAlpha) {
    const std::size_t pixelCount =
        static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // pixelCount means something only once both sizes are known to be positive, and the frames are
    // compared with it after that. Each frame is a full picture without row padding, and its delay
    // must fit the 16-bit field of fcTL, hence 1 to 65535.
    if (width <= 0 || height <= 0 || frames.empty() ||
        std::any_of(frames.begin(), frames.end(), [&](const AnimatedPngFrame& frame) {
            return frame.pixels.size() != pixelCount || frame.milliseconds < 1 ||
                   frame.milliseconds > 0xFFFF;
        })) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> data;
    appendBigEndian(data, static_cast<std::uint32_t>(width), 4);
    appendBigEndian(data, static_cast<std::uint32_t>(height), 4);
    // 8 bits a sample, colour type 6 (RGBA) or 2 (RGB), then the standard compression and filter
    // methods and no interlacing. deflateFrame must lay out its pixels to match.
    data.insert(data.end(), {8, static_cast<std::uint8_t>(withAlpha ? 6 : 2), 0, 0, 0});
    appendChunk(out, "IHDR", data);
    data.clear();
    // The acTL chunk stands before the first IDAT and announces the number of frames, so they must
    // all be known up front.
    appendBigEndian(data, static_cast<std::uint32_t>(frames.size()), 4);
    appendBigEndian(data, 0, 4);  // played without end
    appendChunk(out, "acTL", data);
    // fcTL and fdAT chunks count one sequence from 0; IDAT has no number.
    std::uint32_t sequence = 0;
    // Three frames are numbered fcTL 0, then fcTL 1 and fdAT 2, then fcTL 3 and fdAT 4; a gap or a
    // swap would make the animation invalid.
    for (std::size_t i = 0; i < frames.size(); ++i) {
        data.clear();
        appendBigEndian(data, sequence++, 4);
        appendBigEndian(data, static_cast<std::uint32_t>(width), 4);
        appendBigEndian(data, static_cast<std::uint32_t>(height), 4);
        appendBigEndian(data, 0, 4);  // x offset
        appendBigEndian(data, 0, 4);  // y offset
        appendBigEndian(data, static_cast<std::uint32_t>(frames[i].milliseconds), 2);
        appendBigEndian(data, 1000, 2);   // the delay in thousandths of a second
        data.insert(data.end(), {0, 0});  // kept, and written over (APNG_BLEND_OP_SOURCE)
        appendChunk(out, "fcTL", data);
        const auto packed = deflateFrame(width, height, frames[i].pixels, withAlpha);
        if (!packed) return std::nullopt;
        // The first frame goes into an ordinary IDAT, so a reader that knows nothing of animation
        // shows it as a still picture.
        if (i == 0) {
            appendChunk(out, "IDAT", *packed);
            continue;
        }
        data.clear();
        // An fdAT chunk is an IDAT's content behind a sequence number, so the zlib stream follows
        // unchanged.
        appendBigEndian(data, sequence++, 4);
        data.insert(data.end(), packed->begin(), packed->end());
        appendChunk(out, "fdAT", data);
    }
    appendChunk(out, "IEND", {});
    return out;
}

}  // namespace grivane
