// Prints what the desktop loader makes of each picture named, one line each, for the page's
// test to compare with the page's loader: "W H RGBA-HEX" (straight pixels, rows from the top) or
// "error KIND REASON" (KIND 0 unreadable, 1 not a picture, 2 too large).
#include "picture/decoder_modules.h"
#include "picture/picture_loader.h"

#include <cstdio>
#include <cstring>

int main(int argc, char* argv[]) {
    grivane::PictureLoadOptions options;
    int first = 1;
    if (argc > 1 && std::strcmp(argv[1], "--sheet") == 0) {
        options.limit = {4096, 4096};
        first = 2;
    }
    for (int i = first; i < argc; ++i) {
        const grivane::PictureLoadResult result = grivane::loadPicture(argv[i], options);
        if (!result.picture) {
            std::printf("error %d %s\n", static_cast<int>(result.error->kind),
                        result.error->reason.c_str());
            continue;
        }
        const grivane::RgbaPixels& pixels = result.picture->pixels;
        std::printf("%d %d ", pixels.width, pixels.height);
        for (const std::uint8_t byte : pixels.bytes) std::printf("%02x", byte);
        std::printf("\n");
    }
    return 0;
}
