// decodeBmp: the file header, the information header of any version, the palette or the bit
// fields, then the rows, plain or run-length encoded.
#include "picture/bmp_decoder.h"

#include "picture/picture_decoders.h"

#include <algorithm>
#include <array>
#include <string>

namespace grivane {

namespace {

constexpr std::uint32_t kRgb = 0;
constexpr std::uint32_t kRle8 = 1;
constexpr std::uint32_t kRle4 = 2;
constexpr std::uint32_t kBitFields = 3;
constexpr std::uint32_t kAlphaBitFields = 6;

constexpr const char* kCutShort = "the file ends before the picture does";

std::uint32_t littleEndian(const std::uint8_t* at, int count) {
    std::uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i) value = value << 8 | at[i];
    return value;
}

// One channel of a bit-field pixel: the mask's bits, shifted down, then up to fill 8 bits (5
// bits abcde become abcde000), as Qt reads them, so that a 5-bit channel's brightest is 248.
// Masks of more than 8 bits keep their top 8.
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    int bits = 0;

    explicit Channel(std::uint32_t m = 0) : mask(m) {
        if (mask == 0) return;
        while (!((mask >> shift) & 1)) ++shift;
        for (std::uint32_t rest = mask >> shift; rest; rest >>= 1) ++bits;
    }
    int of(std::uint32_t pixel) const {
        const std::uint32_t value = (pixel & mask) >> shift;
        if (bits < 8) return static_cast<int>(value << (8 - bits));
        return static_cast<int>((value >> (bits - 8)) & 0xFF);
    }
};

struct Header {
    std::uint32_t dataOffset = 0;
    std::uint32_t headerSize = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;
    bool topDown = false;
    int bitsPerPixel = 0;
    std::uint32_t compression = kRgb;
    std::uint32_t colorsUsed = 0;
    std::array<std::uint32_t, 4> masks{};  // red, green, blue, alpha
    std::size_t paletteOffset = 0;
};

class Decoder {
public:
    Decoder(std::span<const std::uint8_t> bytes, PictureSizeLimit limit, bool straight)
        : bytes_(bytes), limit_(limit), straight_(straight) {}

    DecodeOutcome run() {
        if (!readHeader()) return failedOutcome(error_);
        const PictureSize size{static_cast<int>(header_.width), static_cast<int>(header_.height)};
        if (!fitsLimit(size, limit_)) return tooLargeOutcome(size, limit_);
        if (!readPalette()) return failedOutcome(error_);

        pixels_.width = size.width;
        pixels_.height = size.height;
        // Pixels the data skips stay 0: transparent black, as in the straight pixels.
        if (straight_) {
            pixels_.bytes.assign(static_cast<std::size_t>(size.width) * size.height * 4, 0);
            rgba_ = pixels_.bytes.data();
        } else {
            surface_ = PictureSurface(size.width, size.height);
            rgba_ = reinterpret_cast<std::uint8_t*>(surface_.pixelsToFill().data());
        }
        const bool done = header_.compression == kRle8 || header_.compression == kRle4
                              ? decodeRunLengths()
                              : decodeRows();
        if (!done) return failedOutcome(error_);
        DecodeOutcome outcome;
        if (!straight_) {
            composeInPlace(surface_.pixelsToFill());
            outcome.composed = std::move(surface_);
        }
        outcome.pixels = std::move(pixels_);
        return outcome;
    }

private:
    bool fail(std::string reason) {
        error_ = std::move(reason);
        return false;
    }
    bool has(std::size_t at, std::size_t count) const {
        return at <= bytes_.size() && count <= bytes_.size() - at;
    }
    std::uint32_t le(std::size_t at, int count) const {
        return littleEndian(bytes_.data() + at, count);
    }

    bool readHeader() {
        if (!has(0, 18)) return fail(kCutShort);
        header_.dataOffset = le(10, 4);
        header_.headerSize = le(14, 4);
        const std::uint32_t headerSize = header_.headerSize;
        if (headerSize != 12 && headerSize < 16) return fail("not a BMP header this program knows");
        if (!has(14, headerSize) || !has(14, 16)) return fail(kCutShort);
        if (headerSize == 12) {
            header_.width = le(18, 2);
            header_.height = le(20, 2);
            header_.bitsPerPixel = static_cast<int>(le(24, 2));
        } else {
            header_.width = static_cast<std::int32_t>(le(18, 4));
            const auto height = static_cast<std::int32_t>(le(22, 4));
            header_.topDown = height < 0;
            header_.height = height < 0 ? -std::int64_t{height} : height;
            header_.bitsPerPixel = static_cast<int>(le(28, 2));
            if (headerSize >= 20) header_.compression = le(30, 4);
            if (headerSize >= 36) header_.colorsUsed = le(46, 4);
        }
        if (header_.width <= 0 || header_.height <= 0) return fail("the BMP header gives no size");
        const PictureSize size{static_cast<int>(std::min<std::int64_t>(header_.width, 1 << 30)),
                               static_cast<int>(std::min<std::int64_t>(header_.height, 1 << 30))};
        if (!fitsLimit(size, limit_)) {
            header_.width = size.width;
            header_.height = size.height;
            return true;  // refused on the size by the caller
        }

        const int bits = header_.bitsPerPixel;
        const std::uint32_t compression = header_.compression;
        const bool known =
            (compression == kRgb &&
             (bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32)) ||
            (compression == kRle8 && bits == 8) || (compression == kRle4 && bits == 4) ||
            ((compression == kBitFields || compression == kAlphaBitFields) &&
             (bits == 16 || bits == 32));
        if (!known) {
            return fail("a BMP of " + std::to_string(bits) + " bits a pixel and compression " +
                        std::to_string(compression) + ", which this program does not read");
        }

        std::size_t after = 14 + headerSize;
        if (compression == kBitFields || compression == kAlphaBitFields) {
            // Version 2 headers and later hold the masks; an information header of 40 bytes is
            // followed by them.
            const int count = compression == kAlphaBitFields ? 4 : 3;
            if (headerSize >= 52) {
                for (int m = 0; m < 3; ++m) header_.masks[m] = le(54 + 4 * m, 4);
                if (headerSize >= 56) header_.masks[3] = le(66, 4);
            } else {
                if (!has(after, 4 * count)) return fail(kCutShort);
                for (int m = 0; m < count; ++m) header_.masks[m] = le(after + 4 * m, 4);
                after += 4 * count;
            }
            // Every pixel would be black: a header that lost its masks, not a picture.
            if (header_.masks == std::array<std::uint32_t, 4>{}) {
                return fail("bit-field masks select no bits");
            }
        } else if (bits == 16) {
            header_.masks = {0x7C00, 0x03E0, 0x001F, 0};
        } else if (bits == 24 || bits == 32) {
            header_.masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0};
        }
        header_.paletteOffset = after;
        return true;
    }

    bool readPalette() {
        if (header_.bitsPerPixel > 8) return true;
        const std::size_t entryBytes = header_.headerSize == 12 ? 3 : 4;
        const std::uint32_t most = 1u << header_.bitsPerPixel;
        std::uint32_t count = header_.colorsUsed == 0 ? most : header_.colorsUsed;
        if (count > most) count = most;
        if (!has(header_.paletteOffset, count * entryBytes)) return fail(kCutShort);
        palette_.resize(count);
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint8_t* entry = bytes_.data() + header_.paletteOffset + i * entryBytes;
            palette_[i] = {entry[2], entry[1], entry[0]};
        }
        return true;
    }

    // Row y of the file (counted as stored) is row y of the picture from the top when top-down.
    std::uint8_t* pixel(std::int64_t storedRow, std::int64_t x) {
        const std::int64_t y = header_.topDown ? storedRow : header_.height - 1 - storedRow;
        return rgba_ + (static_cast<std::size_t>(y) * pixels_.width + x) * 4;
    }

    bool setIndex(std::uint8_t* out, std::uint32_t index) {
        if (index >= palette_.size()) {
            return fail("a pixel has colour " + std::to_string(index) + ", beyond the " +
                        std::to_string(palette_.size()) + " colours of the palette");
        }
        out[0] = palette_[index][0];
        out[1] = palette_[index][1];
        out[2] = palette_[index][2];
        out[3] = 0xFF;
        return true;
    }

    bool decodeRows() {
        const int bits = header_.bitsPerPixel;
        const std::size_t rowBytes =
            ((static_cast<std::size_t>(header_.width) * bits + 31) / 32) * 4;
        const std::size_t start = header_.dataOffset;
        const Channel red(header_.masks[0]);
        const Channel green(header_.masks[1]);
        const Channel blue(header_.masks[2]);
        const Channel alpha(header_.masks[3]);
        const bool hasAlpha = header_.masks[3] != 0;
        for (std::int64_t row = 0; row < header_.height; ++row) {
            const std::size_t at = start + static_cast<std::size_t>(row) * rowBytes;
            const std::size_t needed = (static_cast<std::size_t>(header_.width) * bits + 7) / 8;
            if (!has(at, needed)) return fail(kCutShort);
            const std::uint8_t* in = bytes_.data() + at;
            for (std::int64_t x = 0; x < header_.width; ++x) {
                std::uint8_t* out = pixel(row, x);
                if (bits <= 8) {
                    const std::size_t bit = static_cast<std::size_t>(x) * bits;
                    const std::uint32_t index =
                        (in[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
                    if (!setIndex(out, index)) return false;
                    continue;
                }
                const std::uint32_t value = littleEndian(in + x * (bits / 8), bits / 8);
                out[0] = static_cast<std::uint8_t>(red.of(value));
                out[1] = static_cast<std::uint8_t>(green.of(value));
                out[2] = static_cast<std::uint8_t>(blue.of(value));
                out[3] = hasAlpha ? static_cast<std::uint8_t>(alpha.of(value)) : 0xFF;
            }
        }
        return true;
    }

    // Pairs of a count and an index (two alternating for RLE4), or an escape: end of line, end
    // of picture, a jump, or a run of literal indices padded to 16 bits. Pixels a jump or an
    // early end passes over keep colour 0 of the palette.
    bool decodeRunLengths() {
        const bool four = header_.compression == kRle4;
        for (std::int64_t row = 0; row < header_.height; ++row) {
            for (std::int64_t x = 0; x < header_.width; ++x) {
                if (!setIndex(pixel(row, x), 0)) return false;
            }
        }
        std::size_t at = header_.dataOffset;
        std::int64_t x = 0;
        std::int64_t row = 0;
        const auto put = [&](std::uint32_t index) {
            if (x < header_.width && row < header_.height) {
                if (!setIndex(pixel(row, x), index)) return false;
            }
            ++x;
            return true;
        };
        while (row < header_.height) {
            if (!has(at, 2)) return fail(kCutShort);
            const std::uint8_t count = bytes_[at];
            const std::uint8_t value = bytes_[at + 1];
            at += 2;
            if (count > 0) {
                // Pixels past the row's end are dropped; counting them costs nothing.
                const std::int64_t inside = std::clamp<std::int64_t>(header_.width - x, 0, count);
                for (int i = 0; i < inside; ++i) {
                    const std::uint32_t index = four ? (i % 2 ? value & 0x0F : value >> 4) : value;
                    if (!put(index)) return false;
                }
                x += count - inside;
                continue;
            }
            if (value == 0) {  // end of line
                x = 0;
                ++row;
            } else if (value == 1) {  // end of picture
                return true;
            } else if (value == 2) {  // jump right and up
                if (!has(at, 2)) return fail(kCutShort);
                x += bytes_[at];
                row += bytes_[at + 1];
                at += 2;
            } else {  // literal indices
                const std::size_t literalBytes = four ? (value + 1) / 2 : value;
                const std::size_t padded = (literalBytes + 1) / 2 * 2;
                if (!has(at, padded)) return fail(kCutShort);
                for (int i = 0; i < value; ++i) {
                    const std::uint8_t byte = bytes_[at + (four ? i / 2 : i)];
                    const std::uint32_t index = four ? (i % 2 ? byte & 0x0F : byte >> 4) : byte;
                    if (!put(index)) return false;
                }
                at += padded;
            }
        }
        return true;
    }

    std::span<const std::uint8_t> bytes_;
    PictureSizeLimit limit_;
    Header header_;
    std::vector<std::array<std::uint8_t, 3>> palette_;
    bool straight_;
    RgbaPixels pixels_;
    // Without the straight pixels, the rows are decoded into the surface's own colours as bytes,
    // each pixel's red, green, blue and alpha in the place its colour takes, then composed there.
    PictureSurface surface_;
    std::uint8_t* rgba_ = nullptr;  // the pixels' bytes, in the one or the other
    std::string error_;
};

}  // namespace

DecodeOutcome decodeBmp(std::span<const std::uint8_t> bytes, PictureSizeLimit limit,
                        bool straight) {
    return Decoder(bytes, limit, straight).run();
}

}  // namespace grivane
