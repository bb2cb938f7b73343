// The preview and the changes picture as PNG files.
#include "cli/preview_files.h"

#include "conversion/changes_image.h"
#include "conversion/palette_file.h"
#include "picture/png_writer.h"

#include <algorithm>
#include <string>

namespace grivane {

namespace {

// Opaque for the plain kinds; the masked kind keeps its alpha.
std::optional<std::vector<std::uint8_t>> pngOf(SpriteKind kind, const PreviewImage& image,
                                               int width, int height) {
    // The encoder is told image.width as well as the width wanted, so a larger picture loses its
    // surplus on the right and at the bottom; a smaller one has no pixels for the rest.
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
        // Built from the stored picture, not from png, whose bytes have just been moved out.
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
    // The same size test as in pngOf, made earlier because changesImage works on the sprite at
    // this size. When it fails, changes stays empty and add reports changesFailure.
    if (sprite && sprite->width >= width && sprite->height >= height) {
        const PreviewImage image = changesImage(*sprite, width, height, changed());
        changes = pngOf(job.kind, image, width, height);
    }
    return add(job.previewChanges, std::move(changes), changesFailure);
}

std::string animationPreviewPath(std::string_view preview, std::string_view name) {
    std::string base(preview);
    const auto lower = [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    };
    // A shorter name would make size() - 4 wrap round. "look.PNG" is cut to "look", while
    // "look.gif" stays whole and gives "look.gif_walk.png".
    if (base.size() >= 4) {
        std::string extension = base.substr(base.size() - 4);
        std::transform(extension.begin(), extension.end(), extension.begin(), lower);
        if (extension == ".png") base.resize(base.size() - 4);
    }
    return base + "_" + std::string(name) + ".png";
}

bool addAnimationPreviews(const ConvertJob& job, const PreviewImage& sheet, const SheetGrid& grid,
                          PreviewFiles& out, JobReport& report) {
    if (job.preview.empty() || job.animations.empty()) return true;
    const int width = grid.frame.width;
    const int height = grid.frame.height;
    // Each frame's cell once, whatever the animations show of it.
    std::vector<std::vector<std::uint32_t>> cells(static_cast<std::size_t>(grid.count()));
    // Cells are numbered row by row: with 4 columns of 16x16 frames, cell 6 has left = 2 * 16 = 32
    // and top = 1 * 16 = 16.
    for (int k = 0; k < grid.count(); ++k) {
        const int left = k % grid.columns * width;
        const int top = k / grid.columns * height;
        auto& cell = cells[static_cast<std::size_t>(k)];
        cell.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
        for (int y = 0; y < height; ++y) {
            // Rows of the sheet are sheet.width apart, not width. The sheet must cover the whole
            // grid, as the copy takes its size from the grid alone.
            const auto row =
                sheet.pixels.begin() + static_cast<std::ptrdiff_t>(top + y) * sheet.width + left;
            cell.insert(cell.end(), row, row + width);
        }
    }
    // One place more than the animations need, which leaves room for the palette file that
    // addPaletteFile may append.
    out.pictures.reserve(out.pictures.size() + job.animations.size() + 1);
    for (const Animation& animation : job.animations) {
        std::vector<AnimatedPngFrame> frames;
        // frames holds cell numbers, which may repeat and must lie below grid.count(); durations
        // runs beside it and needs an entry for each.
        for (std::size_t i = 0; i < animation.frames.size(); ++i) {
            frames.push_back(
                {cells[static_cast<std::size_t>(animation.frames[i])], animation.durations[i]});
        }
        const std::string path = animationPreviewPath(job.preview, animation.name);
        auto png = encodeAnimatedPng(width, height, frames, job.kind == SpriteKind::GraphlibMasked);
        // Animations encoded before this one stay in out, so a caller that gets false still finds
        // their entries there.
        if (!png) {
            report.problems.push_back({path, "the animation's preview could not be made"});
            return false;
        }
        out.pictures.push_back(std::move(*png));
        out.files.push_back({path, out.pictures.back()});
    }
    return true;
}

void addPaletteFile(const ConvertJob& job, const PaletteSlots& palette, PreviewFiles& out) {
    if (job.writePalette.empty()) return;
    const std::optional<PaletteFormat> format = paletteFormatOf(job.writePalette);
    if (!format) return;  // the command line takes only the formats' names
    // Does nothing when makePreviewFiles or addAnimationPreviews has reserved as much already,
    // since reserve never shrinks; it counts when out comes here empty.
    out.pictures.reserve(3);
    const std::optional<ColorValue> key =
        job.kind == SpriteKind::GraphlibMasked ? job.key : std::nullopt;
    out.pictures.push_back(writePaletteFile(*format, palette, key));
    out.files.push_back({job.writePalette, out.pictures.back()});
}

}  // namespace grivane
