// decodePng: a walk over the chunks for the data bound, then one pass of libpng from memory.
#include "picture/png_decoder.h"

#include "picture/picture_decoders.h"

#include <csetjmp>
#include <cstring>
#include <png.h>
#include <string>
#include <vector>

namespace grivane {

namespace {

std::uint32_t bigEndian32(const std::uint8_t* at) {
    return std::uint32_t{at[0]} << 24 | std::uint32_t{at[1]} << 16 | std::uint32_t{at[2]} << 8 |
           at[3];
}

// libpng reports through longjmp; the message is kept for the reason.
struct ReadState {
    std::span<const std::uint8_t> bytes;
    std::size_t at = 0;
    bool ranOut = false;
    std::string error;
};

void readFromMemory(png_structp png, png_bytep data, png_size_t length) {
    auto* state = static_cast<ReadState*>(png_get_io_ptr(png));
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

// Sums the IDAT chunks' lengths without inflating anything; false when they exceed what the
// picture can need.
bool imageDataWithinBound(std::span<const std::uint8_t> bytes, std::uint64_t bound) {
    std::uint64_t total = 0;
    for (std::size_t at = 8; at + 8 <= bytes.size();) {
        const std::uint32_t length = bigEndian32(bytes.data() + at);
        if (std::memcmp(bytes.data() + at + 4, "IDAT", 4) == 0) {
            total += length;
            if (total > bound) return false;
        }
        if (std::memcmp(bytes.data() + at + 4, "IEND", 4) == 0) break;
        at += 12 + std::size_t{length};
    }
    return true;
}

}  // namespace

DecodeOutcome decodePng(std::span<const std::uint8_t> bytes, PictureSizeLimit limit) {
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
    std::vector<png_bytep> rows;
    DecodeOutcome outcome;

    if (setjmp(png_jmpbuf(png))) {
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
    if (!imageDataWithinBound(
            bytes, worstCaseCompressed(rawDataSize(width, height, bitsPerPixel, interlace != 0)))) {
        outcome = failedOutcome("the PNG holds more image data than a picture of " +
                                std::to_string(width) + " x " + std::to_string(height) +
                                " pixels can need");
        png_longjmp(png, 1);
    }

    png_set_expand(png);  // palette and grey below 8 bits to 8; the transparent colour to alpha
    // 16-bit samples rounded to the nearest of 8 bits (x / 257), as Qt's conversion does.
    png_set_scale_16(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    if (!(colorType & PNG_COLOR_MASK_ALPHA) && !png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);

    pixels.width = static_cast<int>(width);
    pixels.height = static_cast<int>(height);
    pixels.bytes.resize(std::size_t{width} * height * 4);
    rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y)
        rows[y] = pixels.bytes.data() + std::size_t{y} * width * 4;
    // Every row, every pass; data that ends early is libpng's error. What follows the last
    // row is never inflated.
    png_read_image(png, rows.data());
    png_destroy_read_struct(&png, &info, nullptr);

    outcome.pixels = std::move(pixels);
    return outcome;
}

}  // namespace grivane
