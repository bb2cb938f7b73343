// The palette files of --palette-file, read within their bound, and of --write-palette.
#pragma once

#include "conversion/palette_file.h"
#include "picture/picture_loader.h"

#include <string>
#include <string_view>
#include <variant>

namespace grivane {

// The slots of the file ("-" is standard input, for the palette formats): a palette file through
// the core's readers, a swatch picture through the picture loader (up to the size of a sheet).
// On error the reason, without the path ("line 3: ...", "No such file or directory").
std::variant<FilePalette, std::string> readPaletteInput(const std::string& path,
                                                        const FallbackDecoder& fallback);

}  // namespace grivane
