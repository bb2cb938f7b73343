// The outcomes and words every decoder shares, Qt's fallback among them.
#include "picture/picture_decoders.h"

namespace grivane {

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
    outcome.kind = PictureError::Kind::TooLarge;
    outcome.reason = tooLargeReason(size.width, size.height, limit);
    outcome.width = size.width;
    outcome.height = size.height;
    return outcome;
}

DecodeOutcome failedOutcome(std::string reason) {
    DecodeOutcome outcome;
    outcome.reason = std::move(reason);
    return outcome;
}

}  // namespace grivane
