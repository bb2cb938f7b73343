// ConversionHost: what a conversion needs from the program around it.
#pragma once

#include "conversion/coverage_report.h"
#include "conversion/file_error.h"
#include "conversion/palette_slots.h"
#include "conversion/picture_surface.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace grivane {

// The main window supplies this to the encoders (the command line supplies its own), so the
// encoders depend on no window code. The encoders call it in a fixed order: status replaced,
// creating text appended, events processed once, palette read once, output built in full, then
// written (writeSpriteFile) or handed on (setOutputText). The coverage report of the walk is
// handed over (reportCoverage) once the output is built, before it is written or handed on.
class ConversionHost {
public:
    virtual ~ConversionHost() = default;

    virtual const PictureSurface& picture() const = 0;
    virtual void setStatus(std::string_view text) = 0;
    virtual void appendStatus(std::string_view text) = 0;
    virtual void processEvents() = 0;
    virtual PaletteSlots readPalette() = 0;
    virtual void setOutputText(std::string text) = 0;
    virtual std::optional<FileError> writeSpriteFile(const std::string& path,
                                                     std::span<const std::uint8_t> bytes) = 0;
    // How the picture's pixels fell on the palette; hosts that do not report it ignore it.
    virtual void reportCoverage(const PaletteCoverage& coverage) { (void)coverage; }
};

}  // namespace grivane
