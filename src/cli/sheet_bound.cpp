// The sheet bound: the data of the largest frames the grid can give, worked out from a few.
#include "cli/sheet_bound.h"

#include "cli/data_file.h"
#include "conversion/frame_table.h"
#include "conversion/header_text.h"
#include "conversion/output_form.h"
#include "conversion/sprite_reader.h"

#include <cstdio>
#include <vector>

namespace grivane {

namespace {

// "168 MB", "1.6 GB": a size in decimal units, as file managers show it.
std::string aboutSize(std::uint64_t bytes) {
    char text[32];
    if (bytes >= 1'000'000'000) {
        std::snprintf(text, sizeof text, "%.1f GB", static_cast<double>(bytes) / 1e9);
    } else {
        std::snprintf(text, sizeof text, "%.0f MB", static_cast<double>(bytes) / 1e6);
    }
    return text;
}

// The data of `units` frames of the grid (each with its mirror image under --mirror), every one
// named as the last of `count` and as large as a whole frame, with the job's table of them.
std::uint64_t unitsData(const ConvertJob& job, const SheetGrid& grid, const Sprite& frame,
                        std::size_t units, std::uint64_t count) {
    const std::string name = job.spriteName + "_" + std::to_string(count - 1);
    const std::string mirror = name + "_mirror";
    const FrameOffset widest{grid.frame.width - 1, grid.frame.height - 1};
    std::vector<HeaderFrame> frames;
    FrameTable table;
    for (std::size_t k = 0; k < units; ++k) {
        for (const std::string* each : {&name, &mirror}) {
            if (each == &mirror && !job.mirror) continue;
            frames.push_back(
                {*each, frame.bytes, nullptr, job.crop ? std::optional(widest) : std::nullopt});
            (each == &mirror ? table.mirrorStoredAs : table.storedAs).push_back(*each);
            if (job.crop) (each == &mirror ? table.mirrorOffsets : table.offsets).push_back(widest);
        }
    }
    table.frameWidth = grid.frame.width;
    table.frameHeight = grid.frame.height;
    const bool wantsTable = job.table || !job.animations.empty() || job.form->printFrames;
    return framesData(*job.form, job.kind, frame.geometry, frames, job.spriteName,
                      wantsTable ? &table : nullptr, job.guardName)
        .size();
}

}  // namespace

std::uint64_t sheetDataBound(const ConvertJob& job, const SheetGrid& grid) {
    const auto count = static_cast<std::uint64_t>(grid.count());
    // A frame all Black; its bytes print as wide as any other frame's.
    const PaletteSlots palette = PaletteSlots::defaults();
    const Sprite frame = buildSprite(
        job.kind, PictureSurface(grid.frame.width, grid.frame.height, palette.black), palette);
    // A few frames are printed; more are worked out from eight and sixteen, the table's lists
    // running eight items a line, the count rounded up to whole lines.
    if (count <= 16) return unitsData(job, grid, frame, count, count);
    const std::uint64_t eight = unitsData(job, grid, frame, 8, count);
    const std::uint64_t sixteen = unitsData(job, grid, frame, 16, count);
    return eight + (sixteen - eight) * ((count + 7) / 8 - 1);
}

std::optional<std::string> sheetBoundProblem(const ConvertJob& job, const SheetGrid& grid) {
    // --mirror stores each frame twice.
    const auto count = static_cast<std::uint64_t>(grid.count()) * (job.mirror ? 2 : 1);
    const std::uint64_t size = sheetDataBound(job, grid);
    if (count <= kMaxSprites && size <= kMaxDataFileBytes) return std::nullopt;
    return std::to_string(count) + " frames of " + std::to_string(grid.frame.width) + "x" +
           std::to_string(grid.frame.height) + " would make about " + aboutSize(size) +
           " of data; a sheet makes at most " + std::to_string(kMaxSprites) + " frames and " +
           std::to_string(kMaxDataFileBytes >> 20) +
           " MiB, as --reverse and --check read back: give larger frames with --frames";
}

std::optional<std::string> announcedSheetProblem(const ConvertJob& job,
                                                 const AnnouncedPicture& picture) {
    if (!job.tag.empty()) return std::nullopt;
    if (!picture.layered && (job.layered.frame || !job.layered.layers.empty())) return std::nullopt;
    std::optional<SheetGrid> grid;
    if (picture.frames > 1 && !job.frames) {
        grid = sheetGrid(picture.width, picture.height,
                         {picture.width / picture.frames, picture.height});
    } else if (picture.frames == 1 && job.frames) {
        grid = sheetGrid(picture.width, picture.height, *job.frames);
    }
    return grid ? sheetBoundProblem(job, *grid) : std::nullopt;
}

}  // namespace grivane
