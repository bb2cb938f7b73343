// Format detection, header sizes and the dispatch to the loader's own decoders.
#include "picture/picture_decoders.h"

#include "picture/ase_decoder.h"
#include "picture/bmp_decoder.h"
#include "picture/gif_decoder.h"
#include "picture/jpeg_decoder.h"
#include "picture/png_decoder.h"

#include <algorithm>
#include <cstring>

namespace grivane {

namespace {

// Each byte is widened to 32 bits before its shift, since a first byte of 0x80 or more shifted by
// 24 as an int would reach the sign bit. The caller must have checked that four bytes are there.
std::uint32_t bigEndian32(const std::uint8_t* at) {
    return std::uint32_t{at[0]} << 24 | std::uint32_t{at[1]} << 16 | std::uint32_t{at[2]} << 8 |
           at[3];
}
// Goes from the last byte down, so the first ends lowest: 40 01 with a count of 2 gives 0x01, then
// 0x0140, which is 320. The count may be at most 4, and the caller checks the bounds.
std::uint32_t littleEndian(const std::uint8_t* at, int count) {
    std::uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i) value = value << 8 | at[i];
    return value;
}

// A header's 32-bit size may not fit an int; cut to 2^30 it stays positive and large instead of
// wrapping to a negative that would pass as small. Negative values are not raised, so callers hand
// in magnitudes.
int clampedSize(std::int64_t value) {
    return static_cast<int>(std::min<std::int64_t>(value, std::int64_t{1} << 30));
}

// A JPEG's size is in its first start-of-frame marker, after any number of segments; nothing
// where bytes that are no marker lie between them (libjpeg passes over those, with a warning).
std::optional<PictureSize> jpegFrameSize(std::span<const std::uint8_t> bytes) {
    // Past the two signature bytes, FF D8, that pictureFormatOf matched.
    std::size_t at = 2;
    while (at + 4 <= bytes.size()) {
        if (bytes[at] != 0xFF) return std::nullopt;
        const std::uint8_t marker = bytes[at + 1];
        if (marker == 0xFF) {
            // Fill bytes of FF may precede a marker; moving on by one pairs the last of them with
            // the marker's code.
            ++at;
            continue;
        }
        // A stuffed zero is no marker: libjpeg skips such bytes to the next marker, which the
        // decoder then finds, not this walk.
        if (marker == 0x00) return std::nullopt;
        // TEM and the restart markers stand alone, with no length after them.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2;
            continue;
        }
        // The length counts its own two bytes but not the marker's two. With FF E0 00 10 at offset
        // 2 it is 16, and the next marker is looked for at 2 + 2 + 16 = 20.
        const std::size_t length = std::size_t{bytes[at + 2]} << 8 | bytes[at + 3];
        const bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            // After marker and length come one byte of sample depth, then the height and only then
            // the width, two bytes each: nine bytes in all.
            if (at + 9 > bytes.size()) return std::nullopt;
            return PictureSize{int{bytes[at + 7]} << 8 | bytes[at + 8],
                               int{bytes[at + 5]} << 8 | bytes[at + 6]};
        }
        // After a start of scan comes compressed data, not a chain of segments, so the walk cannot
        // go on; a length below 2 cannot even cover itself.
        if (marker == 0xD9 || marker == 0xDA || length < 2) return std::nullopt;
        at += 2 + length;
    }
    // Also reached when a segment runs past the bytes given, as when only the file's beginning has
    // been read; the same call on more bytes may then find the size.
    return std::nullopt;
}

}  // namespace

PictureFormat pictureFormatOf(std::span<const std::uint8_t> bytes) {
    const auto startsWith = [&bytes](const char* signature, std::size_t length) {
        return bytes.size() >= length && std::memcmp(bytes.data(), signature, length) == 0;
    };
    if (startsWith("\x89PNG\r\n\x1a\n", 8)) return PictureFormat::Png;
    if (startsWith("GIF87a", 6) || startsWith("GIF89a", 6)) return PictureFormat::Gif;
    if (startsWith("\xFF\xD8", 2)) return PictureFormat::Jpeg;
    if (startsWith("BM", 2)) return PictureFormat::Bmp;
    // A layered file's magic number lies after its size, with the depth soon after it.
    if (bytes.size() >= 14 && bytes[4] == 0xE0 && bytes[5] == 0xA5 && bytes[13] == 0 &&
        (bytes[12] == 8 || bytes[12] == 16 || bytes[12] == 32))
        return PictureFormat::Ase;
    return PictureFormat::Other;
}

std::optional<PictureSize> announcedSize(std::span<const std::uint8_t> bytes) {
    switch (pictureFormatOf(bytes)) {
        case PictureFormat::Png:
            // The signature takes 8 bytes and the chunk's length 4, so the chunk's name is at 12,
            // the width at 16 and the height at 20.
            if (bytes.size() < 24 || std::memcmp(bytes.data() + 12, "IHDR", 4) != 0) break;
            return PictureSize{clampedSize(bigEndian32(bytes.data() + 16)),
                               clampedSize(bigEndian32(bytes.data() + 20))};
        case PictureFormat::Gif:
            if (bytes.size() < 10) break;
            return PictureSize{static_cast<int>(littleEndian(bytes.data() + 6, 2)),
                               static_cast<int>(littleEndian(bytes.data() + 8, 2))};
        case PictureFormat::Bmp: {
            if (bytes.size() < 18) break;
            const std::uint32_t headerSize = littleEndian(bytes.data() + 14, 4);
            if (headerSize == 12 && bytes.size() >= 22) {
                return PictureSize{static_cast<int>(littleEndian(bytes.data() + 18, 2)),
                                   static_cast<int>(littleEndian(bytes.data() + 20, 2))};
            }
            // Also stops a 12-byte header cut short before its height, which must not be read as
            // 32-bit fields.
            if (headerSize < 16 || bytes.size() < 26) break;
            const auto width = static_cast<std::int32_t>(littleEndian(bytes.data() + 18, 4));
            const auto height = static_cast<std::int32_t>(littleEndian(bytes.data() + 22, 4));
            // A negative height is a picture stored top row first.
            const std::int64_t rows = height < 0 ? -std::int64_t{height} : height;
            // Widened to 64 bits before the sign is turned, as -2147483648 has no positive int32
            // counterpart; it becomes 2147483648 and is then cut to 1073741824.
            return PictureSize{clampedSize(width < 0 ? -std::int64_t{width} : width),
                               clampedSize(rows)};
        }
        case PictureFormat::Jpeg:
            return jpegFrameSize(bytes);
        case PictureFormat::Ase:
            // No length check is needed here: pictureFormatOf names this format only when at least
            // 14 bytes are there.
            return PictureSize{static_cast<int>(littleEndian(bytes.data() + 8, 2)),
                               static_cast<int>(littleEndian(bytes.data() + 10, 2))};
        case PictureFormat::Other:
            break;
    }
    return std::nullopt;
}

std::optional<int> announcedFrameCount(std::span<const std::uint8_t> bytes) {
    if (pictureFormatOf(bytes) != PictureFormat::Ase) return std::nullopt;
    return static_cast<int>(littleEndian(bytes.data() + 6, 2));
}

// Nothing is returned only for a format without a decoder here, which sends decodeBytes to the
// fallback. A decoder that fails still returns an outcome, so its reason stands and the fallback
// is not tried.
std::optional<DecodeOutcome> decodeOwnFormat(PictureFormat format,
                                             std::span<const std::uint8_t> bytes,
                                             PictureSizeLimit limit, const LayerSelection& layers,
                                             bool straight, WorkMeter* meter) {
    switch (format) {
        case PictureFormat::Png:
            return decodePng(bytes, limit, straight, meter);
        case PictureFormat::Bmp:
            return decodeBmp(bytes, limit, straight);
        case PictureFormat::Jpeg:
            return decodeJpeg(bytes, limit);
        case PictureFormat::Gif:
            return decodeGif(bytes, limit);
        case PictureFormat::Ase:
            return decodeAse(bytes, limit, layers, meter);
        case PictureFormat::Other:
            break;
    }
    return std::nullopt;
}

}  // namespace grivane
