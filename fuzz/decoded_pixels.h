// What every decoder's pixels promise, checked by the decoder fuzzers: any broken promise is a
// crash for the fuzzer to report.
#pragma once

#include "picture/picture_loader.h"

#include <cstdint>
#include <cstdlib>

namespace grivane::fuzz {

inline void check(bool condition) {
    if (!condition) std::abort();
}

// A size within the limit, four bytes a pixel, every one of them written.
inline void checkPixels(const RgbaPixels& pixels, PictureSizeLimit limit) {
    check(pixels.width > 0 && pixels.height > 0);
    check(pixels.width <= limit.width && pixels.height <= limit.height);
    check(pixels.bytes.size() == static_cast<std::size_t>(pixels.width) * pixels.height * 4);
    // Reading every byte lets the memory sanitizer's cousins see any that were never written.
    unsigned sum = 0;
    for (std::uint8_t byte : pixels.bytes) sum += byte;
    check(sum <= 255u * pixels.bytes.size());
}

}  // namespace grivane::fuzz
