// Fuzzes one of the loader's own decoders on its own (the one GRIVANE_FUZZ_DECODER names):
// whatever the bytes, it returns pixels of a size within the limit, with every byte written,
// or a reason.
#include "picture/bmp_decoder.h"
#include "picture/gif_decoder.h"
#include "picture/jpeg_decoder.h"
#include "picture/png_decoder.h"

#include <cstdint>
#include <cstdlib>

using namespace grivane;

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const PictureSizeLimit limit;
    const DecodeOutcome outcome = GRIVANE_FUZZ_DECODER({data, size}, limit);
    if (!outcome.pixels) {
        check(!outcome.reason.empty());
        return 0;
    }
    const RgbaPixels& pixels = *outcome.pixels;
    check(pixels.width > 0 && pixels.height > 0);
    check(pixels.width <= limit.width && pixels.height <= limit.height);
    check(pixels.bytes.size() == static_cast<std::size_t>(pixels.width) * pixels.height * 4);
    // Reading every byte lets the memory sanitizer's cousins see any that were never written.
    unsigned sum = 0;
    for (std::uint8_t byte : pixels.bytes) sum += byte;
    check(sum <= 255u * pixels.bytes.size());
    return 0;
}
