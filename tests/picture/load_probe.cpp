// Loads each picture named on the command line as grivane-convert does (standard input for
// "-", Qt's readers from the module only for other formats) and prints one line for each:
// the size or the reason, and whether any Qt library is mapped into the process by then.
// Used by the loader's tests and by bench/bad_files.py.
#include "picture/picture_loader.h"
#include "picture/qt_module_fallback.h"

#include <cstdio>
#include <fstream>
#include <string>

namespace {

bool qtIsMapped() {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        if (line.find("libQt6") != std::string::npos) return true;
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
        const grivane::PictureLoadResult result = grivane::loadPicture(argv[i], options);
        if (result.picture) {
            std::printf("%s: %dx%d", argv[i], result.picture->surface.width(),
                        result.picture->surface.height());
        } else {
            std::printf("%s: %s", argv[i], result.error->reason.c_str());
            status = 1;
        }
        std::printf("; Qt %s\n", qtIsMapped() ? "loaded" : "not loaded");
    }
    return status;
}
