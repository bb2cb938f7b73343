// The loader's own decoders and what they share: the format from the first bytes, the size from
// the header, and the words for a picture beyond the limit.
#pragma once

#include "picture/picture_bytes.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace grivane {

enum class PictureFormat { Png, Gif, Jpeg, Bmp, Ase, Other };

struct PictureSize {
    int width = 0;
    int height = 0;
};

// A GIF frame's interlaced rows come in four passes: every 8th row from 0, every 8th from 4,
// every 4th from 2, every 2nd from 1.
inline constexpr int kGifPassStart[4] = {0, 4, 2, 1};
inline constexpr int kGifPassStep[4] = {8, 8, 4, 2};

// By the signature alone; the file name plays no part.
PictureFormat pictureFormatOf(std::span<const std::uint8_t> bytes);

// The size a PNG, GIF, BMP or layered file's header announces, or a JPEG's frame header when it
// lies within the bytes given; nothing for other formats or a header cut short.
std::optional<PictureSize> announcedSize(std::span<const std::uint8_t> bytes);

bool fitsLimit(PictureSize size, PictureSizeLimit limit);
std::string tooLargeReason(int width, int height, PictureSizeLimit limit);
// A file longer than pictureFileBound allows.
std::string tooBigAFileReason(PictureSizeLimit limit);
DecodeOutcome tooLargeOutcome(PictureSize size, PictureSizeLimit limit);
DecodeOutcome failedOutcome(std::string reason);

// The decoder made for the format; nothing when the format has none of its own and goes to the
// fallback instead.
std::optional<DecodeOutcome> decodeOwnFormat(PictureFormat format,
                                             std::span<const std::uint8_t> bytes,
                                             PictureSizeLimit limit,
                                             const LayerSelection& layers = {},
                                             bool straight = true, WorkMeter* meter = nullptr);

// A layered file's frame count from its header; nothing for any other file or a header cut
// short.
std::optional<int> announcedFrameCount(std::span<const std::uint8_t> bytes);

}  // namespace grivane
