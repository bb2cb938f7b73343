// The module of Qt's readers for grivane-convert: decodeWithQt behind a C entry point.
#include "picture/decoder_module_abi.h"
#include "picture/qt_picture_decoder.h"

#include <string>

extern "C" {

// Runs decodeWithQt for a caller that knows only C types and hands the outcome over through out;
// the caller later returns the pixels to grivane_qt_release.
__attribute__((visibility("default"))) void grivane_qt_decode(const std::uint8_t* bytes,
                                                              std::size_t size, const char* hint,
                                                              int maxWidth, int maxHeight,
                                                              GrivaneDecoded* out) {
    const std::string formatHint = hint ? hint : "";
    grivane::DecodeOutcome outcome =
        grivane::decodeWithQt({bytes, size}, formatHint, {maxWidth, maxHeight});
    // Only an unrecognised picture gets the package advice; a TooLarge outcome keeps its own
    // reason.
    if (!outcome.pixels && outcome.kind == grivane::PictureErrorKind::NotAPicture) {
        if (auto words = grivane::missingReaderReason(formatHint))
            outcome.reason = std::move(*words);
    }
    grivane::exportOutcome(std::move(outcome), out);
}

// Pairs with malloc; a null pointer is accepted and does nothing.
__attribute__((visibility("default"))) void grivane_qt_release(std::uint8_t* rgba) {
    std::free(rgba);
}
}
