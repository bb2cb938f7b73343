// Sheets cut into frames, their outputs and preview, and the comparison of --check.
#include "cli/sheet_job.h"

#include "cli/cli_host.h"
#include "cli/data_file.h"
#include "cli/output_clashes.h"
#include "conversion/changes_image.h"
#include "conversion/data_compare.h"
#include "conversion/header_text.h"
#include "conversion/preview.h"
#include "conversion/sprite_layouts.h"
#include "conversion/sprite_sheet.h"
#include "conversion/sprite_text.h"
#include "conversion/status_texts.h"
#include "picture/png_writer.h"

#include <algorithm>
#include <string>
#include <vector>

namespace grivane {

namespace {

std::string pathIn(const std::string& directory, const std::string& name) {
    return directory.ends_with('/') ? directory + name : directory + "/" + name;
}

// Each frame's sprite decoded from its BIN bytes, cropped to the frame and put in its place,
// so that the preview shows what every frame's data will look like.
std::optional<PreviewImage> sheetPreview(SpriteKind kind, const PictureSurface& sheet,
                                         const SheetGrid& grid, const PaletteSlots& palette) {
    PreviewImage image{sheet.width(), sheet.height(),
                       std::vector<std::uint32_t>(static_cast<std::size_t>(sheet.width()) *
                                                  static_cast<std::size_t>(sheet.height()))};
    PictureSurface frame;
    for (int index = 0; index < grid.count(); ++index) {
        cutFrame(sheet, grid, index, frame);
        const std::optional<PreviewImage> decoded =
            decodeSprite(kind, spriteBytes(kind, frame, palette));
        if (!decoded) return std::nullopt;
        const int left = index % grid.columns * grid.frame.width;
        const int top = index / grid.columns * grid.frame.height;
        for (int y = 0; y < grid.frame.height; ++y) {
            const auto from =
                decoded->pixels.begin() + static_cast<std::ptrdiff_t>(y) * decoded->width;
            std::copy(
                from, from + grid.frame.width,
                image.pixels.begin() + static_cast<std::ptrdiff_t>(top + y) * image.width + left);
        }
    }
    return image;
}

// Opaque for the plain kinds, as --preview writes them; the masked kind keeps its alpha.
std::optional<std::vector<std::uint8_t>> pngOf(const PreviewImage& image, SpriteKind kind) {
    return encodeArgbPng(image.width, image.height, image.pixels, image.width,
                         kind == SpriteKind::GraphlibMasked);
}

JobProblem problemFor(const std::string& target, const FileError& error) {
    return {target.empty() ? error.path : target, error.reason};
}

std::vector<std::uint8_t> bytesOfText(const std::string& text) {
    return {text.begin(), text.end()};
}

bool printedFromBytes(const ConvertJob& job) {
    return job.header ||
           (job.format == OutputFormat::Asm && job.syntax == ConvertOptions::Syntax::Gnu);
}

// The tool's own forms of a sheet, from each frame's BIN bytes: one header for all frames, or
// the frames' GNU as texts with one empty line between them.
std::string printFrames(const ConvertJob& job, const SheetGrid& grid,
                        const std::vector<FrameOutput>& frames) {
    const SpriteGeometry geometry = spriteGeometry(job.kind, grid.frame.width, grid.frame.height);
    if (job.header) {
        std::vector<HeaderFrame> parts;
        for (const FrameOutput& frame : frames) parts.push_back({frame.name, frame.data});
        return sheetHeaderText(job.kind, geometry, parts, job.spriteName);
    }
    std::string text;
    for (const FrameOutput& frame : frames) {
        if (!text.empty()) text += '\n';
        text += printSpriteText(job.kind, geometry, frame.data, kGnuAsmDialect, frame.name);
    }
    return text;
}

}  // namespace

std::string frameFilePath(const ConvertJob& job, int index) {
    return pathIn(job.frameDir, job.spriteName + "_" + std::to_string(index) + ".bin");
}

void finishSheetOrCheck(const ConvertJob& job, const PictureSurface& picture,
                        const PaletteSlots& palette, const std::vector<bool>& changes,
                        JobReport& report, FileSystem& fileSystem) {
    std::optional<SheetGrid> grid;
    std::vector<FrameOutput> frames;
    std::vector<std::uint8_t> whole;
    if (job.frames) {
        std::string reason;
        grid = sheetGrid(picture.width(), picture.height(), *job.frames, &reason);
        if (!grid) {
            report.problems.push_back({job.picture, reason});
            return;
        }
        frames = convertFrames(picture, *grid, job.kind,
                               printedFromBytes(job) ? OutputFormat::Bin : job.format, palette,
                               job.spriteName, job.skipEmpty);
        report.statusLines.push_back(" Sheet of " + std::to_string(grid->count()) + " frames of " +
                                     std::to_string(grid->frame.width) + "x" +
                                     std::to_string(grid->frame.height) + " (pixels), " +
                                     std::to_string(frames.size()) + " converted.");
        if (printedFromBytes(job)) {
            whole = bytesOfText(printFrames(job, *grid, frames));
        } else if (job.frameDir.empty() || !job.check.empty()) {
            whole = joinFrames(frames, job.format);
        }
    } else if (job.format == OutputFormat::Bin) {
        whole = spriteBytes(job.kind, picture, palette);
    } else {
        whole = bytesOfText(spriteText(job.kind, picture, palette, job.format, job.spriteName));
    }

    if (!job.check.empty()) {
        auto data = readDataFile(job.check);
        if (auto* reason = std::get_if<std::string>(&data)) {
            report.problems.push_back({job.check, *reason});
            return;
        }
        if (const auto difference =
                firstDifference(std::get<std::vector<std::uint8_t>>(data), whole, job.format)) {
            report.problems.push_back({job.check, "differs from " + job.picture +
                                                      "'s conversion, first at " +
                                                      describe(*difference)});
            return;
        }
        report.statusLines.emplace_back(kDoneText);
        return;
    }

    // The frame files' names are known only now: each is checked against the run's pictures
    // and every other file the run writes before anything of the sheet is written.
    std::vector<std::string> framePaths;
    if (!job.frameDir.empty()) {
        framePaths.reserve(frames.size());
        for (const FrameOutput& frame : frames)
            framePaths.push_back(frameFilePath(job, frame.index));
        if (auto clash = claimFrameFiles(job, framePaths)) {
            report.problems.push_back({job.picture, std::move(*clash), true});
            return;
        }
    }

    // The previews are made first: they are written with the output, both or neither, or with
    // one file a frame before the first frame, so that a preview that cannot be written leaves
    // every output as it was.
    std::vector<std::vector<std::uint8_t>> pictures;
    std::vector<FileToWrite> companions;
    if (!job.preview.empty() || !job.previewChanges.empty()) {
        const std::optional<PreviewImage> preview = sheetPreview(job.kind, picture, *grid, palette);
        const auto add = [&](const std::string& path, const std::optional<PreviewImage>& image) {
            auto png = image ? pngOf(*image, job.kind) : std::nullopt;
            if (!png) {
                report.problems.push_back({path, "the preview could not be made"});
                return false;
            }
            pictures.push_back(std::move(*png));
            return true;
        };
        std::vector<std::string> paths;
        if (!job.preview.empty()) {
            if (!add(job.preview, preview)) return;
            paths.push_back(job.preview);
        }
        if (!job.previewChanges.empty()) {
            const auto changed = preview ? std::optional(changesImage(*preview, picture.width(),
                                                                      picture.height(), changes))
                                         : std::nullopt;
            if (!add(job.previewChanges, changed)) return;
            paths.push_back(job.previewChanges);
        }
        for (std::size_t i = 0; i < paths.size(); ++i)
            companions.push_back({paths[i], pictures[i]});
    }

    const auto fail = [&](const FileError& error) {
        report.statusLines.push_back(writeFailureText(error));
        report.problems.push_back(problemFor(error.path, error));
    };
    if (!job.frameDir.empty()) {
        if (auto errors = writeFilesTogether(companions, fileSystem); !errors.empty()) {
            for (const FileError& error : errors)
                report.problems.push_back({error.path, error.reason});
            return;
        }
        for (std::size_t i = 0; i < frames.size(); ++i) {
            if (auto error = writeOutput({framePaths[i]}, frames[i].data, fileSystem)) {
                fail({framePaths[i], error->reason});
                return;
            }
        }
    } else if (auto errors = writeOutputs({job.output}, whole, companions, fileSystem);
               !errors.empty()) {
        fail(errors.front());
        for (std::size_t i = 1; i < errors.size(); ++i) {
            report.problems.push_back({errors[i].path, errors[i].reason});
        }
        return;
    }
    report.statusLines.emplace_back(kDoneText);
}

}  // namespace grivane
