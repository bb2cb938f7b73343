// The floor for timing grivane-convert: a bare libpng program that reads one PNG and writes its
// pixels, as RGBA, to standard output. Nothing a converter does can cost less.
#include <cstdio>
#include <cstdlib>
#include <png.h>
#include <vector>

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: png_floor PICTURE.png\n");
        return 2;
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, argv[1])) {
        std::fprintf(stderr, "png_floor: %s: %s\n", argv[1], image.message);
        return 1;
    }
    image.format = PNG_FORMAT_RGBA;
    std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        std::fprintf(stderr, "png_floor: %s: %s\n", argv[1], image.message);
        return 1;
    }
    std::fwrite(pixels.data(), 1, pixels.size(), stdout);
    return 0;
}
