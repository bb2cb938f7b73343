// The module of the JPEG and GIF decoders for grivane-convert, behind a C entry point, so that
// libjpeg and libgif are mapped only by a run that meets such a picture.
#include "picture/decoder_module_abi.h"
#include "picture/gif_decoder.h"
#include "picture/jpeg_decoder.h"

extern "C" {

__attribute__((visibility("default"))) void grivane_jpeg_gif_decode(const std::uint8_t* bytes,
                                                                    std::size_t size,
                                                                    const char* format,
                                                                    int maxWidth, int maxHeight,
                                                                    GrivaneDecoded* out) {
    const std::span<const std::uint8_t> data(bytes, size);
    const grivane::PictureSizeLimit limit{maxWidth, maxHeight};
    const bool gif = format && std::strcmp(format, "gif") == 0;
    grivane::exportOutcome(gif ? grivane::decodeGif(data, limit) : grivane::decodeJpeg(data, limit),
                           out);
}

__attribute__((visibility("default"))) void grivane_jpeg_gif_release(std::uint8_t* rgba) {
    std::free(rgba);
}
}
