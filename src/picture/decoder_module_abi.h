// The one entry point of each decoder module, in C terms, so that grivane-convert can load it
// with dlopen only when it meets a picture the module reads: Qt's readers for the formats the
// loader has no decoder of its own for, and the JPEG and GIF decoders, whose libraries a PNG
// or a BMP then never maps.
#pragma once

#include "picture/picture_loader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" {

struct GrivaneDecoded {
    int width;
    int height;
    std::uint8_t* rgba;  // width * height * 4 bytes from malloc, or null on failure
    int kind;            // PictureError::Kind on failure
    int announcedWidth;  // TooLarge: the announced size
    int announcedHeight;
    char reason[512];
};

// Decodes the bytes within the size limit; hint is the file's extension in lower case, or for
// the JPEG and GIF module the format ("jpeg" or "gif").
using GrivaneDecode = void (*)(const std::uint8_t* bytes, std::size_t size, const char* hint,
                               int maxWidth, int maxHeight, GrivaneDecoded* out);
using GrivaneRelease = void (*)(std::uint8_t* rgba);
}

namespace grivane {

inline constexpr const char* kQtModuleFile = "grivane-qt-pictures.so";
inline constexpr const char* kQtDecodeSymbol = "grivane_qt_decode";
inline constexpr const char* kQtReleaseSymbol = "grivane_qt_release";

inline constexpr const char* kJpegGifModuleFile = "grivane-jpeg-gif.so";
inline constexpr const char* kJpegGifDecodeSymbol = "grivane_jpeg_gif_decode";
inline constexpr const char* kJpegGifReleaseSymbol = "grivane_jpeg_gif_release";

// The module's side: an outcome into the C form, the pixels copied into malloc'd memory.
inline void exportOutcome(DecodeOutcome outcome, GrivaneDecoded* out) {
    *out = GrivaneDecoded{};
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

}  // namespace grivane
