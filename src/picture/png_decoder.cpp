// decodePng: a walk over the chunks for the data bound, then one pass of libpng from memory.
#include "picture/png_decoder.h"

#include "picture/picture_decoders.h"

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <optional>
#include <png.h>
#include <string>
#include <vector>
#include <zlib.h>

namespace grivane {

namespace {

std::uint32_t bigEndian32(const std::uint8_t* at) {
    return std::uint32_t{at[0]} << 24 | std::uint32_t{at[1]} << 16 | std::uint32_t{at[2]} << 8 |
           at[3];
}

// The compressed data libpng takes in at a time. Once the last row is decoded, libpng would
// inflate the rest of the stream to its end; only what it holds then is inflated (at most about
// a thousand times this), since asking for more ends the reading.
constexpr std::size_t kImageDataPiece = 1024;

// libpng reports through longjmp; the message is kept for the reason.
struct ReadState {
    std::span<const std::uint8_t> bytes;
    std::size_t at = 0;
    bool ranOut = false;
    bool interlaced = false;
    png_uint_32 height = 0;
    bool rowsStarted = false;
    bool rowsDone = false;  // every row of every pass decoded: the picture is whole
    std::string error;
    WorkMeter* meter = nullptr;  // counts the rows, kMeterRows at a time
    std::uint64_t rowsUncounted = 0;
    std::uint64_t rowsCounted = 0;
    std::uint64_t rowsTotal = 0;
};

// Rows are counted on the meter in steps of this many, so that a row costs one increment of a
// local count.
constexpr std::uint64_t kMeterRows = 64;

void countRow(png_structp png, png_uint_32 /*row*/, int /*pass*/) {
    auto* state = static_cast<ReadState*>(png_get_io_ptr(png));
    if (++state->rowsUncounted < kMeterRows) return;
    stepWork(state->meter, state->rowsUncounted);
    state->rowsCounted += state->rowsUncounted;
    state->rowsUncounted = 0;
}

// The rows libpng hands over for the picture: each pass's rows, of the passes that hold a
// pixel, when it is interlaced.
std::uint64_t rowsToRead(png_uint_32 width, png_uint_32 height, bool interlaced) {
    if (!interlaced) return height;
    std::uint64_t rows = 0;
    for (int pass = 0; pass < 7; ++pass) {
        if (PNG_PASS_COLS(width, pass) > 0) rows += PNG_PASS_ROWS(height, pass);
    }
    return rows;
}

void readFromMemory(png_structp png, png_bytep data, png_size_t length) {
    auto* state = static_cast<ReadState*>(png_get_io_ptr(png));
    // libpng counts a row once it is decoded, and a pass once its last row is; a read after the
    // last one is for what follows the picture, which is neither inflated nor checked.
    if (state->rowsStarted &&
        (png_get_current_pass_number(png) >= 7 ||
         (!state->interlaced && png_get_current_row_number(png) >= state->height))) {
        state->rowsDone = true;
        png_longjmp(png, 1);
    }
    if (length > state->bytes.size() - state->at) {
        state->ranOut = true;
        png_error(png, "the file ends early");
    }
    std::memcpy(data, state->bytes.data() + state->at, length);
    state->at += length;
}

[[noreturn]] void onError(png_structp png, png_const_charp message) {
    auto* state = static_cast<ReadState*>(png_get_error_ptr(png));
    if (state->error.empty()) state->error = message;
    png_longjmp(png, 1);
}

// A warning is about a chunk the picture does not need or a repair libpng made: nothing the
// user can act on, and it would reach stderr without the file's name.
void onWarning(png_structp, png_const_charp) {}

// What the image data may inflate to for the header's picture: one filter byte a row (a row
// of each of the seven passes when interlaced) and the packed samples.
std::uint64_t rawDataSize(std::uint32_t width, std::uint32_t height, int bitsPerPixel,
                          bool interlaced) {
    const auto rowBytes = [bitsPerPixel](std::uint64_t pixels) {
        return pixels == 0 ? 0 : 1 + (pixels * static_cast<std::uint64_t>(bitsPerPixel) + 7) / 8;
    };
    if (!interlaced) return std::uint64_t{height} * rowBytes(width);
    // Adam7: start and step of each pass across and down.
    static constexpr int kStart[7][2] = {{0, 0}, {4, 0}, {0, 4}, {2, 0}, {0, 2}, {1, 0}, {0, 1}};
    static constexpr int kStep[7][2] = {{8, 8}, {8, 8}, {4, 8}, {4, 4}, {2, 4}, {2, 2}, {1, 2}};
    std::uint64_t total = 0;
    for (int pass = 0; pass < 7; ++pass) {
        const std::uint64_t columns =
            width > std::uint32_t(kStart[pass][0])
                ? (width - kStart[pass][0] + kStep[pass][0] - 1) / kStep[pass][0]
                : 0;
        const std::uint64_t rows =
            height > std::uint32_t(kStart[pass][1])
                ? (height - kStart[pass][1] + kStep[pass][1] - 1) / kStep[pass][1]
                : 0;
        if (columns > 0) total += rows * rowBytes(columns);
    }
    return total;
}

// The compressed data a zlib stream of `raw` bytes needs at most: stored blocks of 65535
// bytes cost 5 bytes each, the stream 6 more; a margin covers encoders that flush often.
std::uint64_t worstCaseCompressed(std::uint64_t raw) {
    return raw + raw / 1024 + 5 * (raw / 65535 + 1) + 1024;
}

bool crcHolds(std::span<const std::uint8_t> bytes, std::size_t at, std::uint32_t length) {
    const std::uint8_t* chunk = bytes.data() + at + 4;
    const uLong crc = ::crc32(::crc32(0, nullptr, 0), chunk, static_cast<uInt>(length + 4));
    return crc == bigEndian32(chunk + 4 + length);
}

// Walks the chunks without inflating anything: the IDAT chunks' lengths are summed against
// what the picture can need, and every whole IDAT and tRNS chunk's CRC is checked, since
// libpng stops at the last row, before the CRC of the chunk it ends in, and would drop a
// damaged tRNS chunk with a warning. The reason, or nothing.
std::optional<std::string> chunksProblem(std::span<const std::uint8_t> bytes, std::uint64_t bound,
                                         png_uint_32 width, png_uint_32 height) {
    std::uint64_t total = 0;
    for (std::size_t at = 8; at + 8 <= bytes.size();) {
        const std::uint32_t length = bigEndian32(bytes.data() + at);
        const bool whole = bytes.size() - at >= 12 && bytes.size() - at - 12 >= length;
        const std::uint8_t* name = bytes.data() + at + 4;
        if (std::memcmp(name, "IDAT", 4) == 0) {
            total += length;
            if (total > bound) {
                return "the PNG holds more image data than a picture of " + std::to_string(width) +
                       " x " + std::to_string(height) + " pixels can need";
            }
            if (whole && !crcHolds(bytes, at, length)) return "damaged PNG data: IDAT: CRC error";
        }
        if (std::memcmp(name, "tRNS", 4) == 0 && whole && !crcHolds(bytes, at, length)) {
            return "damaged tRNS chunk";
        }
        if (std::memcmp(name, "IEND", 4) == 0) break;
        at += 12 + std::size_t{length};
    }
    return std::nullopt;
}

// Each row holds an index a byte at its start; the colours are written over them from the
// right, so that no index is overwritten before it is read. The transparency of an index
// without a tRNS entry is opaque.
std::optional<std::string> lookUpPalette(png_structp png, png_infop info, std::uint8_t* bytes,
                                         std::size_t width, std::size_t height) {
    png_colorp palette = nullptr;
    int colors = 0;
    png_get_PLTE(png, info, &palette, &colors);
    png_bytep alphas = nullptr;
    int alphaCount = 0;
    if (png_get_valid(png, info, PNG_INFO_tRNS))
        png_get_tRNS(png, info, &alphas, &alphaCount, nullptr);
    int largest = -1;
    for (std::size_t y = 0; y < height; ++y) {
        std::uint8_t* row = bytes + y * width * 4;
        for (std::size_t x = width; x-- > 0;) {
            const int index = row[x];
            if (index >= colors) {
                largest = std::max(largest, index);
                continue;
            }
            row[4 * x] = palette[index].red;
            row[4 * x + 1] = palette[index].green;
            row[4 * x + 2] = palette[index].blue;
            row[4 * x + 3] = index < alphaCount ? alphas[index] : 0xFF;
        }
    }
    if (largest < 0) return std::nullopt;
    return "palette index " + std::to_string(largest) + " past the " + std::to_string(colors) +
           " colours of the palette";
}

}  // namespace

DecodeOutcome decodePng(std::span<const std::uint8_t> bytes, PictureSizeLimit limit, bool straight,
                        WorkMeter* meter) {
    ReadState state;
    state.bytes = bytes;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, onError, onWarning);
    if (!png) return failedOutcome("out of memory");
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return failedOutcome("out of memory");
    }
    // Declared before setjmp, so that a longjmp finds them as they were and frees them.
    RgbaPixels pixels;
    PictureSurface surface;        // without the straight pixels: decoded into, then composed
    std::uint8_t* rgba = nullptr;  // the rows, in the one or the other
    std::vector<png_bytep> rows;
    DecodeOutcome outcome;

    // The pixels once every row is decoded, or the palette index that runs past the palette.
    const auto finished = [&]() -> DecodeOutcome {
        std::optional<std::string> problem;
        if (png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE) {
            problem = lookUpPalette(png, info, rgba, static_cast<std::size_t>(pixels.width),
                                    static_cast<std::size_t>(pixels.height));
        }
        png_destroy_read_struct(&png, &info, nullptr);
        // The last row ends in the read that stops the decoding, before libpng reports it.
        stepWork(state.meter, state.rowsTotal - state.rowsCounted);
        if (problem) return failedOutcome(*problem);
        if (!straight) {
            composeInPlace(surface.pixelsToFill());
            outcome.composed = std::move(surface);
        }
        outcome.pixels = std::move(pixels);
        // Moved, not copied: the outcome is the enclosing function's, not the lambda's own.
        return std::move(outcome);
    };
    if (setjmp(png_jmpbuf(png))) {
        if (state.rowsDone) return finished();
        png_destroy_read_struct(&png, &info, nullptr);
        if (!outcome.reason.empty()) return outcome;
        if (state.ranOut) return failedOutcome("the file ends before the picture does");
        return failedOutcome("damaged PNG data: " + state.error);
    }
    png_set_read_fn(png, &state, readFromMemory);
    png_set_user_limits(png, static_cast<png_uint_32>(limit.width),
                        static_cast<png_uint_32>(limit.height));
    png_set_chunk_malloc_max(png, pictureFileBound(limit));
    // Text, profiles, EXIF and every other ancillary chunk but transparency are skipped
    // unread, so a huge or deeply compressed one costs nothing.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
    static constexpr png_byte kSkipped[] =
        "bKGD\0cHRM\0eXIf\0gAMA\0hIST\0iCCP\0iTXt\0oFFs\0pCAL\0pHYs\0sBIT\0sCAL\0sPLT\0sRGB\0"
        "sTER\0tEXt\0tIME\0zTXt";
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kSkipped,
                                static_cast<int>(sizeof kSkipped / 5));

    // Within the limit, checked by the loader from the same header before it read the rest.
    png_read_info(png, info);
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bitDepth = 0;
    int colorType = 0;
    int interlace = 0;
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colorType, &interlace, nullptr, nullptr);
    const int bitsPerPixel = bitDepth * png_get_channels(png, info);
    if (auto problem = chunksProblem(
            bytes, worstCaseCompressed(rawDataSize(width, height, bitsPerPixel, interlace != 0)),
            width, height)) {
        outcome = failedOutcome(*problem);
    }
    // The jump skips destructors, so the reason is left in the outcome, declared before it.
    if (!outcome.reason.empty()) png_longjmp(png, 1);

    // Palette indices come as a byte each and are looked up once the rows are read, since
    // libpng would give an index past the palette black.
    const bool indexed = colorType == PNG_COLOR_TYPE_PALETTE;
    if (indexed) {
        png_set_packing(png);
    } else {
        png_set_expand(png);  // grey below 8 bits to 8; the transparent colour to alpha
        // 16-bit samples rounded to the nearest of 8 bits (x / 257), as Qt's conversion does.
        png_set_scale_16(png);
        if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
            png_set_gray_to_rgb(png);
        if (!(colorType & PNG_COLOR_MASK_ALPHA) && !png_get_valid(png, info, PNG_INFO_tRNS))
            png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    }
    png_set_interlace_handling(png);
    png_read_update_info(png, info);

    pixels.width = static_cast<int>(width);
    pixels.height = static_cast<int>(height);
    if (straight) {
        pixels.bytes.resize(std::size_t{width} * height * 4);
        rgba = pixels.bytes.data();
    } else {
        // Four bytes a pixel either way: the rows are decoded into the surface's own colours as
        // bytes, each pixel's red, green, blue and alpha in the place its colour takes.
        surface = PictureSurface(pixels.width, pixels.height);
        rgba = reinterpret_cast<std::uint8_t*>(surface.pixelsToFill().data());
    }
    rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y) rows[y] = rgba + std::size_t{y} * width * 4;
    // Every row, every pass; data that ends early is libpng's error. Reading ends at the last
    // row (in readFromMemory), so compressed data after it is ignored: it holds no pixel.
    state.interlaced = interlace != 0;
    state.height = height;
    state.rowsStarted = true;
    if (meter && std::uint64_t{width} * height >= kMeteredPngPixels) {
        state.meter = meter;
        state.rowsTotal = rowsToRead(width, height, state.interlaced);
        beginWork(meter, "rows read", state.rowsTotal);
        png_set_read_status_fn(png, countRow);
    }
    png_set_compression_buffer_size(png, kImageDataPiece);
    png_read_image(png, rows.data());
    return finished();
}

}  // namespace grivane
