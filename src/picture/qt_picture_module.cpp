// The module of Qt's readers for grivane-convert: decodeWithQt behind a C entry point.
#include "picture/qt_module_abi.h"
#include "picture/qt_picture_decoder.h"

#include <cstdlib>
#include <cstring>

extern "C" {

__attribute__((visibility("default"))) void grivane_qt_decode(const std::uint8_t* bytes,
                                                              std::size_t size, const char* hint,
                                                              int maxWidth, int maxHeight,
                                                              GrivaneQtDecoded* out) {
    *out = GrivaneQtDecoded{};
    grivane::DecodeOutcome outcome =
        grivane::decodeWithQt({bytes, size}, hint ? hint : "", {maxWidth, maxHeight});
    if (outcome.pixels) {
        const std::vector<std::uint8_t>& rgba = outcome.pixels->bytes;
        out->rgba = static_cast<std::uint8_t*>(std::malloc(rgba.empty() ? 1 : rgba.size()));
        if (out->rgba) {
            std::memcpy(out->rgba, rgba.data(), rgba.size());
            out->width = outcome.pixels->width;
            out->height = outcome.pixels->height;
            return;
        }
        outcome.reason = "out of memory";
    }
    out->kind = static_cast<int>(outcome.kind);
    out->announcedWidth = outcome.width;
    out->announcedHeight = outcome.height;
    std::strncpy(out->reason, outcome.reason.c_str(), sizeof out->reason - 1);
}

__attribute__((visibility("default"))) void grivane_qt_release(std::uint8_t* rgba) {
    std::free(rgba);
}
}
