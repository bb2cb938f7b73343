// decodeJpeg and decodeGif for grivane-convert: the decoders in the module it loads the first
// time it meets a JPEG or a GIF, so that a PNG or a BMP never maps libjpeg or libgif.
#include "picture/decoder_modules.h"
#include "picture/gif_decoder.h"
#include "picture/jpeg_decoder.h"

namespace grivane {

namespace {

const FallbackDecoder& jpegGifDecoders() {
    static const FallbackDecoder decoders = jpegGifModule();
    return decoders;
}

}  // namespace

DecodeOutcome decodeJpeg(std::span<const std::uint8_t> bytes, PictureSizeLimit limit) {
    return jpegGifDecoders()(bytes, "jpeg", limit);
}

DecodeOutcome decodeGif(std::span<const std::uint8_t> bytes, PictureSizeLimit limit) {
    return jpegGifDecoders()(bytes, "gif", limit);
}

}  // namespace grivane
