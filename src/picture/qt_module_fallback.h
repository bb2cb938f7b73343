// Qt's readers for a program that does not link Qt: a module loaded the first time a picture
// of none of the loader's own formats needs it, so that the others never load QtGui.
#pragma once

#include "picture/picture_loader.h"

#include <filesystem>
#include <vector>

namespace grivane {

// Where the module is looked for: beside the executable (the build tree), the library folder
// relative to it (an install anywhere), and the library folder the program was built for.
std::vector<std::filesystem::path> qtModuleFolders();

// A fallback that loads the module from the first folder that has it, once, on first use.
// Without the module, pictures of other formats are refused with the loader's reason.
FallbackDecoder qtModuleFallback(std::vector<std::filesystem::path> folders = qtModuleFolders());

}  // namespace grivane
