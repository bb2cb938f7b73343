// Fuzzes the palette file readers: the first byte picks the format, the rest is the file.
// Nothing may crash, and a palette read must write and read back to the same slots and key.
#include "conversion/palette_file.h"

#include <cstdint>
#include <cstdlib>
#include <span>
#include <variant>

using namespace grivane;

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

constexpr PaletteFormat kFormats[] = {PaletteFormat::Gpl, PaletteFormat::Pal, PaletteFormat::Act,
                                      PaletteFormat::Hex};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const PaletteFormat format = kFormats[data[0] % std::size(kFormats)];
    const auto read = readPaletteFile(format, std::span(data + 1, size - 1));
    const auto* entries = std::get_if<PaletteEntries>(&read);
    if (!entries) return 0;
    const auto slots = paletteFromEntries(*entries);
    const auto* palette = std::get_if<FilePalette>(&slots);
    if (!palette) return 0;
    // Into every format and back: the slots always survive, the key where the format holds one.
    for (const PaletteFormat other : kFormats) {
        const auto again =
            readPaletteFile(other, writePaletteFile(other, palette->palette, palette->key));
        const auto* back = std::get_if<PaletteEntries>(&again);
        check(back != nullptr);
        const auto backSlots = paletteFromEntries(*back);
        check(std::holds_alternative<FilePalette>(backSlots));
        check(std::get<FilePalette>(backSlots).palette == palette->palette);
        if (other == PaletteFormat::Gpl || other == PaletteFormat::Act) {
            check(std::get<FilePalette>(backSlots).key == palette->key);
        }
    }
    return 0;
}
