// Reading --palette-file: the bytes within the palette bound, or the picture through the loader.
#include "cli/palette_input.h"

#include "cli/color_matching.h"
#include "cli/data_file.h"
#include "conversion/sprite_sheet.h"

namespace grivane {

namespace {

// Turns the path of a palette into its slots or into the reason it has none. readPaletteInput
// chooses the route by what paletteFormatOf makes of the path: a known format is read as bytes and
// parsed, and anything else goes to readSwatches as a picture. Both routes end in
// paletteFromEntries, and the first step that fails ends the reading with its own reason.
std::variant<FilePalette, std::string> readSwatches(const std::string& path,
                                                    const FallbackDecoder& fallback) {
    PictureLoadOptions options;
    options.sources = PictureSources::FilesAndStreams;
    options.fallback = fallback;
    options.limit = {kMaxSheetWidth, kMaxSheetHeight};
    const PictureLoadResult loaded = loadPicture(path, options);
    if (loaded.error) return loaded.error->reason;
    const StoredPicture stored = storedPicture(loaded.picture->pixels);
    return paletteFromEntries(paletteFromSwatches(stored.colors, stored.alpha));
}

}  // namespace

std::variant<FilePalette, std::string> readPaletteInput(const std::string& path,
                                                        const FallbackDecoder& fallback) {
    const std::optional<PaletteFormat> format = paletteFormatOf(path);
    if (!format) return readSwatches(path, fallback);
    auto bytes = readDataFile(path, kMaxPaletteFileBytes);
    if (auto* reason = std::get_if<std::string>(&bytes)) return std::move(*reason);
    // format holds a value here, since a path without one has gone to readSwatches above.
    auto entries = readPaletteFile(*format, std::get<std::vector<std::uint8_t>>(bytes));
    if (auto* reason = std::get_if<std::string>(&entries)) return std::move(*reason);
    return paletteFromEntries(std::get<PaletteEntries>(entries));
}

}  // namespace grivane
