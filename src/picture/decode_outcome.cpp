// The outcomes, words and bounds every decoder shares, Qt's fallback among them.
#include "picture/picture_decoders.h"

#include <algorithm>

namespace grivane {

std::size_t pictureFileBound(PictureSizeLimit limit) {
    // Room for a 16-bit RGBA picture stored raw (8 bytes a pixel, the most any of the formats
    // needs) and a megabyte of metadata, palettes and headers: no file within the bound costs
    // more than the largest good picture does.
    const auto pixels = static_cast<std::size_t>(std::max(limit.width, 1)) *
                        static_cast<std::size_t>(std::max(limit.height, 1));
    return (std::size_t{1} << 20) + pixels * 8;
}

bool fitsLimit(PictureSize size, PictureSizeLimit limit) {
    return size.width <= limit.width && size.height <= limit.height;
}

std::string tooLargeReason(int width, int height, PictureSizeLimit limit) {
    return "the picture is " + std::to_string(width) + " x " + std::to_string(height) +
           " pixels; at most " + std::to_string(limit.width) + " x " +
           std::to_string(limit.height) + " are accepted";
}

DecodeOutcome tooLargeOutcome(PictureSize size, PictureSizeLimit limit) {
    DecodeOutcome outcome;
    outcome.kind = PictureErrorKind::TooLarge;
    outcome.reason = tooLargeReason(size.width, size.height, limit);
    outcome.width = size.width;
    outcome.height = size.height;
    return outcome;
}

std::string tooBigAFileReason(PictureSizeLimit limit) {
    return "the file is larger than any picture of at most " + std::to_string(limit.width) + " x " +
           std::to_string(limit.height) + " pixels can be";
}

DecodeOutcome failedOutcome(std::string reason) {
    DecodeOutcome outcome;
    outcome.reason = std::move(reason);
    return outcome;
}

}  // namespace grivane
