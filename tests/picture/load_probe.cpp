// Loads each picture named on the command line as grivane-convert does (standard input for
// "-", Qt's readers from their module only for other formats, the JPEG and GIF decoders from
// theirs only for such pictures) and prints one line for each: the size or the reason, whether
// any Qt library is mapped into the process by then, and whether libjpeg or libgif is.
// "--sheet" before the pictures loads them within a sheet's limit, 4096 x 4096.
// Used by the loader's tests and by bench/bad_files.py.
#include "picture/decoder_modules.h"
#include "picture/picture_loader.h"

#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <string>

namespace {

bool isMapped(std::initializer_list<const char*> libraries) {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        for (const char* library : libraries) {
            if (line.find(library) != std::string::npos) return true;
        }
    }
    return false;
}

}  // namespace

int main(int argc, char* argv[]) {
    grivane::PictureLoadOptions options;
    options.sources = grivane::PictureSources::FilesAndStreams;
    options.fallback = grivane::qtModuleFallback();
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--sheet") {
            options.limit = {4096, 4096};
            continue;
        }
        const grivane::PictureLoadResult result = grivane::loadPicture(argv[i], options);
        if (result.picture) {
            std::printf("%s: %dx%d", argv[i], result.picture->surface.width(),
                        result.picture->surface.height());
        } else {
            std::printf("%s: %s", argv[i], result.error->reason.c_str());
            status = 1;
        }
        std::printf("; Qt %s", isMapped({"libQt6"}) ? "loaded" : "not loaded");
        std::printf("; %s\n", isMapped({"/libjpeg.so", "/libgif.so"})
                                  ? "libjpeg or libgif mapped"
                                  : "neither libjpeg nor libgif mapped");
    }
    return status;
}
