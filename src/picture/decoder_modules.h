// Decoders for a program that should map their libraries only when a picture needs them:
// modules loaded the first time such a picture comes. Qt's readers, for the formats the loader
// has no decoder of its own for, so that the others never load QtGui; and, for grivane-convert,
// the JPEG and GIF decoders, so that a PNG or a BMP never maps libjpeg or libgif.
#pragma once

#include "picture/picture_loader.h"

#include <filesystem>
#include <optional>
#include <vector>

namespace grivane {

// Where the modules are looked for: beside the executable (the build tree), the library folder
// relative to it (an install anywhere), and the library folder the program was built for.
std::vector<std::filesystem::path> moduleFolders();

// A fallback that loads Qt's module from the first folder that has it, once, on first use.
// Without the module, pictures of other formats are refused with the loader's reason. Without
// folders, those of moduleFolders(), asked on first use too: a run that needs no module asks
// nothing.
FallbackDecoder qtModuleFallback();
FallbackDecoder qtModuleFallback(std::vector<std::filesystem::path> folders);

// The JPEG and GIF decoders from their module, loaded the same way; the format hint is "jpeg"
// or "gif". Without the module, such pictures are refused with the reason.
FallbackDecoder jpegGifModule();
FallbackDecoder jpegGifModule(std::vector<std::filesystem::path> folders);

}  // namespace grivane
