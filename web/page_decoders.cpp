// The page's decoders behind the loader's names: GIF read here, PNG by the page's script,
// called back through the import page.decode. JPEG is the desktop's own decoder on libjpeg-turbo
// (picture/jpeg_decoder.cpp), compiled in.
#include "picture/ase_decoder.h"
#include "picture/gif_decoder.h"
#include "picture/picture_decoders.h"
#include "picture/png_decoder.h"

#include <array>
#include <cstring>
#include <string>
#include <vector>

// Returns 0 on failure. The results come back through the two exports at the end of the file,
// which the script calls before it returns.
extern "C" __attribute__((import_module("page"), import_name("decode"))) int grivane_page_decode(
    int format, const std::uint8_t* bytes, std::size_t size, int maxWidth, int maxHeight);

namespace grivane {
namespace {

// What the script decoded: set through grivane_decoded_pixels or grivane_decoded_reason.
RgbaPixels decoded;
// Empty means that the script gave no reason, and decodeInPage then puts in a general one.
std::string reason;

// Runs one decode as a round trip: clear the shared results, call the script, which fills them
// through the exports, then turn them into an outcome.
DecodeOutcome decodeInPage(PictureFormat format, std::span<const std::uint8_t> bytes,
                           PictureSizeLimit limit) {
    // Both results outlive a call, so without this a failure could report the reason of an earlier
    // picture.
    decoded = {};
    reason.clear();
    if (grivane_page_decode(static_cast<int>(format), bytes.data(), bytes.size(), limit.width,
                            limit.height) == 0) {
        return failedOutcome(reason.empty() ? "damaged picture data" : reason);
    }
    // The pixel buffer is moved out, not copied, so the shared result does not keep a second copy
    // of a large picture.
    DecodeOutcome outcome;
    outcome.pixels = std::move(decoded);
    return outcome;
}

constexpr const char* kCutShort = "the file ends before the picture does";

using Rgba = std::array<std::uint8_t, 4>;

// A GIF read as the loader's giflib path reads it: the first frame on its screen.
class GifReader {
public:
    // The reader keeps only a view of the bytes, so they must outlive it.
    GifReader(std::span<const std::uint8_t> bytes, PictureSizeLimit limit)
        : bytes_(bytes), limit_(limit) {}

    // Goes through the file once, front to back, with at_ as the shared position. It can run only
    // once per reader, because the sub-block state is never reset.
    DecodeOutcome read() {
        // The signature and screen descriptor take 13 bytes, so the fixed reads at offsets 6 to 11
        // below stay inside the data.
        if (bytes_.size() < 13) return failedOutcome(kCutShort);
        const PictureSize size{word(6), word(8)};
        if (!fitsLimit(size, limit_)) return tooLargeOutcome(size, limit_);
        if (size.width <= 0 || size.height <= 0) return failedOutcome("the GIF gives no size");
        const std::uint8_t flags = bytes_[10];
        const int background = bytes_[11];
        at_ = 13;
        std::vector<Rgba> globalTable;
        if (flags & 0x80) {
            if (!readTable(flags, globalTable)) return failedOutcome(kCutShort);
        }
        int transparent = -1;
        // Walks the records up to the first image descriptor (0x2C). Extensions (0x21) are stepped
        // over, and the trailer (0x3B) before any image means there is no picture.
        for (;;) {
            if (at_ >= bytes_.size()) return failedOutcome(kCutShort);
            const std::uint8_t record = bytes_[at_++];
            if (record == 0x3B) return failedOutcome("the GIF holds no picture");
            if (record == 0x21) {
                if (at_ >= bytes_.size()) return failedOutcome(kCutShort);
                const std::uint8_t code = bytes_[at_++];
                bool first = true;
                for (;;) {
                    if (at_ >= bytes_.size()) return failedOutcome(kCutShort);
                    const std::size_t length = bytes_[at_];
                    if (at_ + 1 + length > bytes_.size()) return failedOutcome(kCutShort);
                    // Only the first sub-block of a graphic control extension (0xF9) counts: bit 0
                    // of its first byte says whether the fourth byte is a transparent index. A
                    // later such extension before the image replaces the earlier answer, also back
                    // to -1.
                    if (first && code == 0xF9 && length >= 4)
                        transparent = (bytes_[at_ + 1] & 1) ? bytes_[at_ + 4] : -1;
                    first = false;
                    // The length byte is counted too: a block of length 4 moves the position by 5,
                    // and the closing block of length 0 by 1.
                    at_ += 1 + length;
                    if (length == 0) break;
                }
                continue;
            }
            if (record == 0x2C) break;
            return failedOutcome("damaged GIF data: Wrong record type detected");
        }
        if (at_ + 9 > bytes_.size()) return failedOutcome(kCutShort);
        const int left = word(at_);
        const int top = word(at_ + 2);
        const int frameWidth = word(at_ + 4);
        const int frameHeight = word(at_ + 6);
        const std::uint8_t frameFlags = bytes_[at_ + 8];
        at_ += 9;
        std::vector<Rgba> localTable;
        if (frameFlags & 0x80) {
            if (!readTable(frameFlags, localTable)) return failedOutcome(kCutShort);
        }
        // Computed in 64 bits, as 65535 x 65535 does not fit in an int.
        const std::int64_t framePixels = std::int64_t{frameWidth} * frameHeight;
        // The frame has its own size, which the screen check above does not cover, and decodeImage
        // reserves a byte for each of its pixels. With a limit of 256 x 256 the bound is 4 x 65536
        // + 65536 = 327680 pixels.
        if (framePixels >
            4 * std::int64_t{std::max(limit_.width, 1)} * std::max(limit_.height, 1) + (1 << 16)) {
            return failedOutcome("the GIF's first frame is far larger than its picture");
        }
        // A local table replaces the global one entirely; an index beyond its end is not looked up
        // in the global table.
        const std::vector<Rgba>* table = (frameFlags & 0x80) ? &localTable : &globalTable;
        const bool hasTable = (frameFlags & 0x80) || (flags & 0x80);
        // Damaged or missing tables do not fail the picture: an index without an entry becomes
        // opaque white.
        const auto colorOf = [&](int index) -> Rgba {
            if (!hasTable || index < 0 || index >= static_cast<int>(table->size()))
                return {0xFF, 0xFF, 0xFF, 0xFF};
            return (*table)[static_cast<std::size_t>(index)];
        };
        const bool keyed = transparent >= 0;
        // What the screen shows where the frame does not reach: opaque black without a global
        // table, otherwise the background entry, or white when that index lies past the table.
        Rgba fill = Rgba{0, 0, 0, 0xFF};
        if (flags & 0x80) {
            fill = background < static_cast<int>(globalTable.size())
                       ? globalTable[static_cast<std::size_t>(background)]
                       : Rgba{0xFF, 0xFF, 0xFF, 0xFF};
        }
        // Only the alpha is cleared; the red, green and blue of the background entry stay in the
        // pixel.
        if (keyed && background == transparent) fill[3] = 0;

        std::vector<std::uint8_t> indices;
        // All indices are decoded before any pixel is made. overrun_ tells a file that was cut off
        // from image data that is itself wrong or too short.
        if (!decodeImage(framePixels, indices)) {
            return failedOutcome(overrun_ ? std::string(kCutShort)
                                          : "the GIF's image data ends before its last pixel");
        }
        RgbaPixels pixels;
        pixels.width = size.width;
        pixels.height = size.height;
        pixels.bytes.resize(static_cast<std::size_t>(size.width) * size.height * 4);
        for (std::size_t i = 0; i < pixels.bytes.size(); i += 4)
            std::memcpy(pixels.bytes.data() + i, fill.data(), 4);
        // The indices lie in file order, so next moves on line by line while row jumps about the
        // frame in up to four passes.
        const bool interlaced = (frameFlags & 0x40) != 0;
        std::size_t next = 0;
        for (int pass = 0; pass < (interlaced ? 4 : 1); ++pass) {
            for (int row = interlaced ? kGifPassStart[pass] : 0; row < frameHeight;
                 row += interlaced ? kGifPassStep[pass] : 1) {
                const std::uint8_t* line = indices.data() + next;
                // Moves on before the clipping test, so that a row below the screen still uses up
                // its indices and later passes stay aligned.
                next += static_cast<std::size_t>(frameWidth);
                const int y = top + row;
                if (y >= size.height) continue;
                std::uint8_t* out =
                    pixels.bytes.data() + static_cast<std::size_t>(y) * size.width * 4;
                for (int column = 0; column < frameWidth; ++column) {
                    const int x = left + column;
                    // left and top are unsigned in the file, so a frame can leave the screen only
                    // at the right and the bottom.
                    if (x >= size.width) break;
                    Rgba color = colorOf(line[column]);
                    // A transparent pixel replaces the fill with its own colour at alpha 0; it
                    // does not let the background show through.
                    if (keyed && line[column] == transparent) color[3] = 0;
                    std::memcpy(out + static_cast<std::size_t>(x) * 4, color.data(), 4);
                }
            }
        }
        DecodeOutcome outcome;
        outcome.pixels = std::move(pixels);
        return outcome;
    }

private:
    // Little-endian: the bytes 0x40 0x01 give 320. The caller must have checked that both bytes
    // exist.
    int word(std::size_t at) const { return bytes_[at] | bytes_[at + 1] << 8; }

    // The low three bits give the entry count as a power of two: 0 means 2 entries, 7 means 256
    // entries or 768 bytes. On failure nothing is read and the position stays.
    bool readTable(std::uint8_t flags, std::vector<Rgba>& table) {
        const std::size_t count = std::size_t{1} << ((flags & 7) + 1);
        if (at_ + 3 * count > bytes_.size()) return false;
        for (std::size_t i = 0; i < count; ++i, at_ += 3)
            table.push_back({bytes_[at_], bytes_[at_ + 1], bytes_[at_ + 2], 0xFF});
        return true;
    }

    // The next byte of the frame's data sub-blocks, or -1 at their end.
    int nextByte() {
        // At a block's end the next length byte is read here, so the LZW codes can run across
        // block borders unnoticed.
        while (blockLeft_ == 0) {
            if (blocksEnded_) return -1;
            if (at_ >= bytes_.size()) {
                overrun_ = true;
                return -1;
            }
            blockLeft_ = bytes_[at_++];
            if (blockLeft_ == 0) {
                // Remembered so that a further call returns -1 again instead of reading the bytes
                // after the terminator as a new block.
                blocksEnded_ = true;
                return -1;
            }
        }
        if (at_ >= bytes_.size()) {
            overrun_ = true;
            return -1;
        }
        --blockLeft_;
        return bytes_[at_++];
    }

    // LZW with codes of up to 12 bits; a full table keeps its codes until the next clear.
    bool decodeImage(std::int64_t count, std::vector<std::uint8_t>& out) {
        // Fills out with exactly count indices, or returns false. Each table entry is a previous
        // code plus one more index, so a string is found by following prefix back to a plain
        // index.
        if (at_ >= bytes_.size()) {
            overrun_ = true;
            return false;
        }
        const int minimum = bytes_[at_++];
        if (minimum < 1 || minimum > 11) return false;
        // With a minimum of 2, the plain indices are 0 to 3, clear is 4, end is 5, the first free
        // code is 6 and codes start at 3 bits.
        const int clear = 1 << minimum;
        const int end = clear + 1;
        std::vector<std::uint16_t> prefix(4096);
        std::vector<std::uint8_t> suffix(4096);
        std::vector<std::uint8_t> stack;
        for (int i = 0; i < clear; ++i) suffix[static_cast<std::size_t>(i)] = std::uint8_t(i);
        int codeBits = minimum + 1;
        int nextCode = clear + 2;
        int previous = -1;
        std::uint32_t bitBuffer = 0;
        int bitCount = 0;
        out.reserve(static_cast<std::size_t>(count));
        // Stops at the last pixel, so the end code need not follow it; an end code that comes
        // sooner is a failure.
        while (static_cast<std::int64_t>(out.size()) < count) {
            // Codes are packed lowest bit first. At most 11 bits are left over when a byte is
            // added, so the 32-bit buffer cannot overflow.
            while (bitCount < codeBits) {
                const int byte = nextByte();
                if (byte < 0) return false;
                bitBuffer |= std::uint32_t(byte) << bitCount;
                bitCount += 8;
            }
            const int code = static_cast<int>(bitBuffer & ((1u << codeBits) - 1));
            bitBuffer >>= codeBits;
            bitCount -= codeBits;
            // The old entries need no wiping: nextCode guards them, as a code above it is refused.
            if (code == clear) {
                codeBits = minimum + 1;
                nextCode = clear + 2;
                previous = -1;
                continue;
            }
            if (code == end) return false;
            int walk = code;
            stack.clear();
            if (previous < 0) {
                if (code >= clear) return false;
            } else if (code >= nextCode) {
                // A code equal to nextCode names the entry that this very step will add: the
                // previous string followed by its own first index. After the string 1 2 it stands
                // for 1 2 1. The extra index is pushed first because the stack is read backwards.
                if (code > nextCode) return false;
                int first = previous;
                while (first >= clear) first = prefix[static_cast<std::size_t>(first)];
                stack.push_back(std::uint8_t(first));
                walk = previous;
            }
            // Ends because a prefix is always a lower code than its entry. The indices come out
            // last to first.
            while (walk >= clear) {
                stack.push_back(suffix[static_cast<std::size_t>(walk)]);
                walk = prefix[static_cast<std::size_t>(walk)];
            }
            stack.push_back(std::uint8_t(walk));
            const std::uint8_t firstOfCode = stack.back();
            for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
                // The last string may run past the frame; the surplus is dropped.
                if (static_cast<std::int64_t>(out.size()) < count) out.push_back(*it);
            }
            // The first code after a clear has no previous string to extend, so it adds no entry.
            if (previous >= 0 && nextCode < 4096) {
                prefix[static_cast<std::size_t>(nextCode)] = std::uint16_t(previous);
                suffix[static_cast<std::size_t>(nextCode)] = firstOfCode;
                ++nextCode;
                // The width grows as soon as the next free code no longer fits: with 3-bit codes,
                // adding entry 7 makes nextCode 8, and the following code is read with 4 bits.
                if (nextCode == (1 << codeBits) && codeBits < 12) ++codeBits;
            }
            previous = code;
        }
        return true;
    }

    std::span<const std::uint8_t> bytes_;
    PictureSizeLimit limit_;
    std::size_t at_ = 0;
    std::size_t blockLeft_ = 0;
    bool blocksEnded_ = false;
    bool overrun_ = false;
};

}  // namespace

// The page keeps the straight pixels of every picture.
DecodeOutcome decodePng(std::span<const std::uint8_t> bytes, PictureSizeLimit limit,
                        bool /*straight*/, WorkMeter* /*meter*/) {
    return decodeInPage(PictureFormat::Png, bytes, limit);
}

// A fresh reader for each call, as its position and block state serve one file only.
DecodeOutcome decodeGif(std::span<const std::uint8_t> bytes, PictureSizeLimit limit) {
    return GifReader(bytes, limit).read();
}

// The page has no zlib for the compressed cels: a layered file is of no format it reads.
DecodeOutcome decodeAse(std::span<const std::uint8_t>, PictureSizeLimit, const LayerSelection&,
                        WorkMeter*) {
    return failedOutcome("not a picture of a format this program reads");
}

}  // namespace grivane

extern "C" {

// The script's answers to page.decode: room for the pixels it decoded, or for its reason.
__attribute__((export_name("grivane_decoded_pixels"))) std::uint8_t* grivane_decoded_pixels(
    int width, int height) {
    // The script writes its pixels through the returned pointer, which holds until the next call
    // here or the next decode. The allocation may grow the module's memory and detach the script's
    // earlier views, so a view has to be taken after this call.
    grivane::decoded.width = width;
    grivane::decoded.height = height;
    grivane::decoded.bytes.assign(static_cast<std::size_t>(width) * height * 4, 0);
    return grivane::decoded.bytes.data();
}

__attribute__((export_name("grivane_decoded_reason"))) char* grivane_decoded_reason(
    std::size_t size) {
    // Exactly size bytes of text, with no terminator to write. The pointer holds until the reason
    // is next set or cleared.
    grivane::reason.assign(size, '\0');
    return grivane::reason.data();
}

}  // extern "C"
