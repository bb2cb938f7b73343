// The preview and the changes picture as PNG files.
#include "cli/preview_files.h"

#include "conversion/changes_image.h"
#include "conversion/palette_file.h"
#include "picture/png_writer.h"

#include <string>

namespace grivane {

namespace {

// Opaque for the plain kinds; the masked kind keeps its alpha.
std::optional<std::vector<std::uint8_t>> pngOf(SpriteKind kind, const PreviewImage& image,
                                               int width, int height) {
    if (image.width < width || image.height < height) return std::nullopt;
    return encodeArgbPng(width, height, image.pixels, image.width,
                         kind == SpriteKind::GraphlibMasked);
}

}  // namespace

bool makePreviewFiles(const ConvertJob& job, const std::optional<PreviewImage>& sprite, int width,
                      int height, const std::function<std::vector<bool>()>& changed,
                      std::string_view changesFailure, PreviewFiles& out, JobReport& report) {
    out.pictures.reserve(3);  // the files' bytes stay where they are
    const auto add = [&](const std::string& path, std::optional<std::vector<std::uint8_t>> png,
                         std::string_view failure) {
        if (!png) {
            report.problems.push_back({path, std::string(failure)});
            return false;
        }
        out.pictures.push_back(std::move(*png));
        out.files.push_back({path, out.pictures.back()});
        return true;
    };
    if (!job.preview.empty() &&
        !add(job.preview, sprite ? pngOf(job.kind, *sprite, width, height) : std::nullopt,
             "the preview could not be made")) {
        return false;
    }
    if (job.previewChanges.empty()) return true;
    std::optional<std::vector<std::uint8_t>> changes;
    if (sprite && sprite->width >= width && sprite->height >= height) {
        const PreviewImage image = changesImage(*sprite, width, height, changed());
        changes = pngOf(job.kind, image, width, height);
    }
    return add(job.previewChanges, std::move(changes), changesFailure);
}

void addPaletteFile(const ConvertJob& job, const PaletteSlots& palette, PreviewFiles& out) {
    if (job.writePalette.empty()) return;
    const std::optional<PaletteFormat> format = paletteFormatOf(job.writePalette);
    if (!format) return;  // the command line takes only the formats' names
    out.pictures.reserve(3);
    const std::optional<ColorValue> key =
        job.kind == SpriteKind::GraphlibMasked ? job.key : std::nullopt;
    out.pictures.push_back(writePaletteFile(*format, palette, key));
    out.files.push_back({job.writePalette, out.pictures.back()});
}

}  // namespace grivane
