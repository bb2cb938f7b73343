// CliHost: the ConversionHost of grivane-convert, for one picture.
#pragma once

#include "conversion/conversion_host.h"
#include "conversion/palette_slots.h"
#include "conversion/picture_surface.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace grivane {

// Where an output goes: a file written atomically, or standard output (path empty).
struct OutputTarget {
    std::string path;
    bool isStandardOutput() const { return path.empty(); }
};

// Writes all the bytes to the target; standard output gets them raw, CR LF and all.
std::optional<FileError> writeOutput(const OutputTarget& target,
                                     std::span<const std::uint8_t> bytes,
                                     FileSystem& fileSystem = FileSystem::system());

// There is no event loop to run, the palette is fixed before the conversion starts, the status
// line is a string kept for -v, and the text is kept for the caller to write.
class CliHost final : public ConversionHost {
public:
    CliHost(const PictureSurface& picture, const PaletteSlots& palette, OutputTarget binTarget,
            FileSystem& fileSystem = FileSystem::system());

    const PictureSurface& picture() const override { return picture_; }
    void setStatus(std::string_view text) override { status_ = text; }
    void appendStatus(std::string_view text) override { status_ += text; }
    void processEvents() override {}
    PaletteSlots readPalette() override { return palette_; }
    void setOutputText(std::string text) override { text_ = std::move(text); }
    std::optional<FileError> writeSpriteFile(const std::string& path,
                                             std::span<const std::uint8_t> bytes) override;

    void reportCoverage(const PaletteCoverage& coverage) override { coverage_ = coverage; }

    const std::string& status() const { return status_; }
    // How the picture fell on the palette, once the conversion has run.
    const PaletteCoverage& coverage() const { return coverage_; }
    const std::string& outputText() const { return text_; }

private:
    const PictureSurface& picture_;
    PaletteSlots palette_;
    OutputTarget binTarget_;
    FileSystem& fileSystem_;
    std::string status_;
    std::string text_;
    PaletteCoverage coverage_;
};

}  // namespace grivane
