// Fuzzes one of the loader's own decoders on its own (the one GRIVANE_FUZZ_DECODER names):
// whatever the bytes, it returns pixels of a size within the limit, with every byte written,
// or a reason; and, for bytes the loader hands to it (GRIVANE_FUZZ_FORMAT names their format),
// pixels of the size the header announces, which the loader's size check is given before it
// decodes.
#include "decoded_pixels.h"
#include "picture/bmp_decoder.h"
#include "picture/gif_decoder.h"
#include "picture/jpeg_decoder.h"
#include "picture/picture_decoders.h"
#include "picture/png_decoder.h"

#include <cstdint>

using namespace grivane;
using grivane::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const PictureSizeLimit limit;
    const DecodeOutcome outcome = GRIVANE_FUZZ_DECODER({data, size}, limit);
    if (!outcome.pixels) {
        check(!outcome.reason.empty());
        return 0;
    }
    fuzz::checkPixels(*outcome.pixels, limit);
    if (pictureFormatOf({data, size}) != PictureFormat::GRIVANE_FUZZ_FORMAT) return 0;
    const std::optional<PictureSize> announced = announcedSize({data, size});
    check(!announced || (announced->width == outcome.pixels->width &&
                         announced->height == outcome.pixels->height));
    return 0;
}
