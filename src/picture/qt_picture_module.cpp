// The module of Qt's readers for grivane-convert: decodeWithQt behind a C entry point.
#include "picture/decoder_module_abi.h"
#include "picture/qt_picture_decoder.h"

extern "C" {

__attribute__((visibility("default"))) void grivane_qt_decode(const std::uint8_t* bytes,
                                                              std::size_t size, const char* hint,
                                                              int maxWidth, int maxHeight,
                                                              GrivaneDecoded* out) {
    grivane::exportOutcome(
        grivane::decodeWithQt({bytes, size}, hint ? hint : "", {maxWidth, maxHeight}), out);
}

__attribute__((visibility("default"))) void grivane_qt_release(std::uint8_t* rgba) {
    std::free(rgba);
}
}
