// The one entry point of the module of Qt's readers, in C terms, so that a program without Qt
// can load it with dlopen only when it meets a picture of another format.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

struct GrivaneQtDecoded {
    int width;
    int height;
    std::uint8_t* rgba;  // width * height * 4 bytes from malloc, or null on failure
    int kind;            // PictureError::Kind on failure
    int announcedWidth;  // TooLarge: the announced size
    int announcedHeight;
    char reason[512];
};

// Decodes the bytes within the size limit; hint is the file's extension in lower case.
using GrivaneQtDecode = void (*)(const std::uint8_t* bytes, std::size_t size, const char* hint,
                                 int maxWidth, int maxHeight, GrivaneQtDecoded* out);
using GrivaneQtRelease = void (*)(std::uint8_t* rgba);
}

namespace grivane {
inline constexpr const char* kQtModuleFile = "grivane-qt-pictures.so";
inline constexpr const char* kQtDecodeSymbol = "grivane_qt_decode";
inline constexpr const char* kQtReleaseSymbol = "grivane_qt_release";
}  // namespace grivane
