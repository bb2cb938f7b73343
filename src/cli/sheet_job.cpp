// Sheets cut into frames: one sprite a frame, and the files, previews and check made of them.
#include "cli/sheet_job.h"

#include "cli/cli_host.h"
#include "cli/data_check.h"
#include "cli/data_file.h"
#include "cli/output_clashes.h"
#include "cli/preview_files.h"
#include "conversion/frame_table.h"
#include "conversion/header_text.h"
#include "conversion/output_form.h"
#include "conversion/palette_coverage.h"
#include "conversion/preview.h"
#include "conversion/sprite_layouts.h"
#include "conversion/sprite_reader.h"
#include "conversion/sprite_sheet.h"
#include "conversion/status_texts.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace grivane {

namespace {

using Frame = SheetFrame;

// A sprite the sheet stores: a frame, or with --mirror a frame's mirror image, and where it lies
// in its cell (not 0, 0 only under --crop).
struct Piece {
    const Frame* frame = nullptr;
    bool mirror = false;
    FrameOffset offset;
};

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

// A sheet is bounded before any frame is converted, from its frame count and frame size: at most
// as many frames as --reverse reads back and as much data as --check and --reverse read, so that
// a small picture cut into tiny frames cannot take memory and disk without end.
std::optional<std::string> sheetBoundProblem(const ConvertJob& job, const JobPicture& picture,
                                             const SheetGrid& grid) {
    // --mirror stores each frame twice.
    const auto count = static_cast<std::uint64_t>(grid.count()) * (job.mirror ? 2 : 1);
    const PictureSurface black(grid.frame.width, grid.frame.height, picture.palette.black);
    const std::uint64_t size = framesDataSize(
        *job.form, buildSprite(job.kind, black, picture.palette), count, job.spriteName);
    if (count <= kMaxSprites && size <= kMaxDataFileBytes) return std::nullopt;
    return std::to_string(count) + " frames of " + std::to_string(grid.frame.width) + "x" +
           std::to_string(grid.frame.height) + " would make about " + aboutSize(size) +
           " of data; a sheet makes at most " + std::to_string(kMaxSprites) + " frames and " +
           std::to_string(kMaxDataFileBytes >> 20) +
           " MiB, as --reverse and --check read back: give larger frames with --frames";
}

// The sheet's coverage from its frames': counts added, the first unmatched pixel in the sheet's
// own row-major order, the colours merged.
PaletteCoverage sheetCoverage(const std::vector<Frame>& frames) {
    PaletteCoverage sheet;
    for (const Frame& frame : frames) {
        const PaletteCoverage& part = frame.sprite.coverage;
        sheet.black += part.black;
        sheet.lightGray += part.lightGray;
        sheet.darkGray += part.darkGray;
        sheet.white += part.white;
        sheet.unmatched += part.unmatched;
        if (part.firstUnmatched) {
            UnmatchedPixel first = *part.firstUnmatched;
            first.x += frame.cell.left;
            first.y += frame.cell.top;
            if (!sheet.firstUnmatched ||
                std::pair(first.y, first.x) <
                    std::pair(sheet.firstUnmatched->y, sheet.firstUnmatched->x)) {
                sheet.firstUnmatched = first;
            }
        }
        sheet.unmatchedColors.insert(sheet.unmatchedColors.end(), part.unmatchedColors.begin(),
                                     part.unmatchedColors.end());
    }
    std::sort(sheet.unmatchedColors.begin(), sheet.unmatchedColors.end());
    sheet.unmatchedColors.erase(
        std::unique(sheet.unmatchedColors.begin(), sheet.unmatchedColors.end()),
        sheet.unmatchedColors.end());
    return sheet;
}

// The frames' sprites decoded and put in their places, so that the preview shows what every
// frame's data will look like; what no sprite covers (a cropped frame's margins) draws nothing.
std::optional<PreviewImage> sheetPreview(const JobPicture& picture, SpriteKind kind,
                                         const std::vector<Frame>& frames) {
    const PictureSurface& sheet = picture.surface();
    PreviewImage image{
        sheet.width(), sheet.height(),
        std::vector<std::uint32_t>(
            static_cast<std::size_t>(sheet.width()) * static_cast<std::size_t>(sheet.height()),
            kind == SpriteKind::GraphlibMasked ? 0u : 0xFFFFFFFFu)};
    for (const Frame& frame : frames) {
        const std::optional<PreviewImage> decoded =
            decodeSprite(frame.sprite.kind, frame.sprite.bytes);
        if (!decoded) return std::nullopt;
        const FrameCell& cell = frame.cell;
        for (int y = 0; y < cell.height; ++y) {
            const auto from =
                decoded->pixels.begin() + static_cast<std::ptrdiff_t>(y) * decoded->width;
            std::copy(from, from + cell.width,
                      image.pixels.begin() +
                          static_cast<std::ptrdiff_t>(cell.top + y) * image.width + cell.left);
        }
    }
    return image;
}

// The frames' files one after another: the sheet's preview first, then each frame, so that a
// preview that cannot be written leaves every output as it was.
bool writeFrameFiles(const ConvertJob& job, const std::vector<Piece>& kept,
                     const std::vector<std::string>& paths, const PreviewFiles& previews,
                     JobReport& report, FileSystem& fileSystem) {
    if (job.listOnly) {
        report.files = pathsOf(previews.files);
        report.files.insert(report.files.end(), paths.begin(), paths.end());
        return true;
    }
    const bool keepWhenSame = job.ifChanged;
    std::vector<FileToWrite> companions = previews.files;
    for (FileToWrite& file : companions) file.keepWhenSame = keepWhenSame;
    if (auto errors = writeFilesTogether(companions, fileSystem); !errors.empty()) {
        for (const FileError& error : errors) report.problems.push_back({error.path, error.reason});
        return false;
    }
    report.files = pathsOf(companions);
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (auto error =
                writeOutput({paths[i], keepWhenSame}, kept[i].frame->sprite.bytes, fileSystem)) {
            report.statusLines.push_back(writeFailureText({paths[i], error->reason}));
            report.problems.push_back({paths[i], error->reason});
            return false;
        }
        report.files.push_back(paths[i]);
    }
    return true;
}

// The one file of the frames, with the previews, all or none.
bool writeSheetFile(const ConvertJob& job, std::span<const std::uint8_t> data,
                    const PreviewFiles& previews, JobReport& report, FileSystem& fileSystem) {
    if (job.listOnly) {
        report.files = filesOf(job.output, previews.files);
        return true;
    }
    const std::vector<FileError> errors =
        writeOutputs({job.output, job.ifChanged}, data, previews.files, fileSystem);
    if (errors.empty()) {
        report.files = filesOf(job.output, previews.files);
        return true;
    }
    report.statusLines.push_back(writeFailureText(errors.front()));
    for (const FileError& error : errors) report.problems.push_back({error.path, error.reason});
    return false;
}

// The frame files' names are known only now: each is checked against the run's pictures and
// every other file the run writes before anything of the sheet is written.
std::optional<std::vector<std::string>> claimFramePaths(const ConvertJob& job,
                                                        const std::vector<Piece>& stored,
                                                        JobReport& report) {
    std::vector<std::string> paths;
    paths.reserve(stored.size());
    for (const Piece& piece : stored)
        paths.push_back(pathIn(job.frameDir, piece.frame->name + ".bin"));
    if (auto clash = claimFrameFiles(job, paths)) {
        report.problems.push_back({job.picture, std::move(*clash), true});
        return std::nullopt;
    }
    return paths;
}

// The animations' previews are named only now, by their animations: each is checked against
// the run's pictures and other files before anything of the sheet is written.
bool claimAnimationPreviews(const ConvertJob& job, JobReport& report) {
    if (job.preview.empty() || job.animations.empty()) return true;
    std::vector<std::string> paths;
    for (const Animation& animation : job.animations) {
        paths.push_back(animationPreviewPath(job.preview, animation.name));
    }
    if (auto clash = claimFrameFiles(job, paths, "animation preview")) {
        report.problems.push_back({job.picture, std::move(*clash), true});
        return false;
    }
    return true;
}

// Where a frame's sprite lies within its cell of the grid.
FrameOffset offsetIn(const SheetGrid& grid, const FrameCell& cell) {
    return {cell.left - cell.index % grid.columns * grid.frame.width,
            cell.top - cell.index / grid.columns * grid.frame.height};
}

// The frame table of the kept pieces, each stored under its own name, and the job's animations.
FrameTable frameTable(const ConvertJob& job, const SheetGrid& grid,
                      const std::vector<Piece>& kept) {
    FrameTable table;
    const auto count = static_cast<std::size_t>(grid.count());
    table.storedAs.resize(count);
    if (job.mirror) table.mirrorStoredAs.resize(count);
    if (job.crop) table.offsets.resize(count), table.mirrorOffsets.resize(job.mirror ? count : 0);
    // Under --crop a frame that draws nothing stores nothing, and its entry says so.
    if (job.crop && !job.skipEmpty) {
        std::fill(table.storedAs.begin(), table.storedAs.end(), std::string(kNothingStored));
        std::fill(table.mirrorStoredAs.begin(), table.mirrorStoredAs.end(),
                  std::string(kNothingStored));
    }
    for (const Piece& piece : kept) {
        const auto index = static_cast<std::size_t>(piece.frame->cell.index);
        (piece.mirror ? table.mirrorStoredAs : table.storedAs)[index] = piece.frame->name;
        if (job.crop) (piece.mirror ? table.mirrorOffsets : table.offsets)[index] = piece.offset;
    }
    table.frameWidth = grid.frame.width;
    table.frameHeight = grid.frame.height;
    table.animations = job.animations;
    return table;
}

// The name a piece is stored under, in a table or a table to change.
template <typename Table>
auto& storedSlot(Table& table, const Piece& piece) {
    return (piece.mirror ? table.mirrorStoredAs
                         : table.storedAs)[static_cast<std::size_t>(piece.frame->cell.index)];
}

// --dedupe: each piece whose bytes (and place in the cell) an earlier kept piece has is stored
// as that one.
void mergeRepeats(FrameTable& table, const std::vector<Piece>& kept) {
    for (std::size_t i = 0; i < kept.size(); ++i) {
        for (std::size_t j = 0; j < i; ++j) {
            if (kept[j].frame->sprite.bytes == kept[i].frame->sprite.bytes &&
                kept[j].offset == kept[i].offset) {
                storedSlot(table, kept[i]) = kept[j].frame->name;
                break;
            }
        }
    }
}

// The kept pieces stored under their own names: all of them, but for --dedupe's repeats.
std::vector<Piece> storedPieces(const FrameTable& table, const std::vector<Piece>& kept) {
    std::vector<Piece> stored;
    for (const Piece& piece : kept) {
        if (storedSlot(table, piece) == piece.frame->name) stored.push_back(piece);
    }
    return stored;
}

std::size_t binBytes(const std::vector<Piece>& pieces) {
    std::size_t bytes = 0;
    for (const Piece& piece : pieces) bytes += piece.frame->sprite.bytes.size();
    return bytes;
}

// " 5 repeated frames stored once, 360 bytes saved." (BIN bytes).
std::string mergedStatus(const std::vector<Piece>& kept, const std::vector<Piece>& stored) {
    const std::size_t merged = kept.size() - stored.size();
    return " " + std::to_string(merged) + (merged == 1 ? " repeated frame" : " repeated frames") +
           " stored once, " + std::to_string(binBytes(kept) - binBytes(stored)) + " bytes saved.";
}

// Why an animation cannot be made of the sheet's frames, or nothing.
std::optional<std::string> animationsProblem(const ConvertJob& job, const FrameTable& table) {
    for (const Animation& animation : job.animations) {
        if (auto problem = animationProblem(animation, static_cast<int>(table.storedAs.size()))) {
            return problem;
        }
        for (const int frame : animation.frames) {
            if (table.storedAs[static_cast<std::size_t>(frame)].empty()) {
                return "the animation '" + animation.name + "' shows frame " +
                       std::to_string(frame) + ", which --skip-empty leaves out";
            }
        }
    }
    return std::nullopt;
}

// Whether the job's form ends in a table; the header's own table lists the frames regardless.
bool wantsTable(const ConvertJob& job) {
    return job.table || !job.animations.empty() || job.form->printFrames;
}

std::vector<std::uint8_t> indexData(const FrameTable& table, const std::vector<Piece>& stored) {
    std::vector<StoredFrame> frames;
    for (const Piece& piece : stored) {
        frames.push_back({piece.frame->name, piece.frame->sprite.bytes.size()});
    }
    return binFrameIndex(table, frames);
}

// guardName: the job's, or empty for standard output's.
std::vector<std::uint8_t> sheetData(const ConvertJob& job, const SheetGrid& grid,
                                    const std::vector<Piece>& stored, const FrameTable& table,
                                    std::string_view guardName) {
    std::vector<HeaderFrame> parts;
    parts.reserve(stored.size());
    for (const Piece& piece : stored) {
        const Sprite& sprite = piece.frame->sprite;
        parts.push_back({piece.frame->name, sprite.bytes, job.crop ? &sprite.geometry : nullptr,
                         job.crop ? std::optional(piece.offset) : std::nullopt});
    }
    return framesData(*job.form, job.kind,
                      spriteGeometry(job.kind, grid.frame.width, grid.frame.height), parts,
                      job.spriteName, wantsTable(job) ? &table : nullptr, guardName);
}

// Each stored piece's data in the job's form, to say in which frame a difference lies; nothing
// for a form printed as a whole.
CheckedSprites checkedFrames(const ConvertJob& job, const std::vector<Piece>& stored) {
    if (job.form->printFrames) return {};
    return [&job, &stored] {
        std::vector<CheckedSprite> sprites;
        for (const Piece& piece : stored) {
            const Frame& frame = *piece.frame;
            sprites.push_back(
                {frame.cell.index, frame.name, formData(*job.form, frame.sprite, frame.name)});
        }
        return sprites;
    };
}

// The sheet's preview, its changes picture and its animations' previews, as the job asks.
bool sheetPreviews(const ConvertJob& job, const JobPicture& picture, const SheetGrid& grid,
                   const std::vector<Frame>& frames, const PaletteCoverage& coverage,
                   PreviewFiles& previews, JobReport& report) {
    if (job.preview.empty() && job.previewChanges.empty()) return true;
    const std::optional<PreviewImage> preview = sheetPreview(picture, job.kind, frames);
    const PictureSurface& sheet = picture.surface();
    if (!makePreviewFiles(
            job, preview, sheet.width(), sheet.height(),
            [&] { return picture.changedPixels(coverage); }, "the preview could not be made",
            previews, report)) {
        return false;
    }
    if (preview && !addAnimationPreviews(job, *preview, grid, previews, report)) return false;
    return claimAnimationPreviews(job, report);
}

// The converted frames of a sheet, and with --mirror their mirror images (frame k's at k).
struct SheetFrames {
    std::vector<Frame> frames;
    std::vector<Frame> mirrors;
    PaletteCoverage coverage;  // of the sheet as drawn, before any frame is cropped
};

// The table of one form of the sheet: its own animations over the kept frames, the repeats
// merged as the job merges them. Nothing, with the problem in the report, when an animation
// cannot be made of them.
std::optional<FrameTable> formTable(const ConvertJob& job, const SheetGrid& grid,
                                    const std::vector<Piece>& kept, JobReport& report) {
    FrameTable table = frameTable(job, grid, kept);
    if (auto problem = animationsProblem(job, table)) {
        report.problems.push_back({job.picture, std::move(*problem)});
        return std::nullopt;
    }
    if (job.dedupe) mergeRepeats(table, kept);
    return table;
}

// The sheet's other forms (ConvertJob::sameSprite), each with its table: compared, or added to
// the files written with the job's, their data kept with the previews'. False when a table
// cannot be made.
bool otherForms(const ConvertJob& job, const SheetGrid& grid, const std::vector<Piece>& kept,
                const std::vector<Piece>& stored, PreviewFiles* previews, JobReport& report) {
    for (const ConvertJob& other : job.sameSprite) {
        const std::optional<FrameTable> table = formTable(other, grid, kept, report);
        if (!table) return false;
        if (!previews) {
            checkData(other, sheetData(other, grid, stored, *table, other.guardName),
                      checkedFrames(other, stored), report,
                      sheetData(other, grid, stored, *table, {}));
            if (!other.index.empty()) checkIndex(other, indexData(*table, stored), report);
            continue;
        }
        previews->pictures.push_back(sheetData(other, grid, stored, *table, other.guardName));
        previews->files.push_back({other.output, previews->pictures.back()});
        if (!other.index.empty()) {
            previews->pictures.push_back(indexData(*table, stored));
            previews->files.push_back({other.index, previews->pictures.back()});
        }
    }
    return true;
}

// Everything after the frames are built: the check, or the files.
bool finishSheet(const ConvertJob& job, const JobPicture& picture, const SheetGrid& grid,
                 const SheetFrames& sheet, const std::vector<Piece>& kept, JobReport& report,
                 FileSystem& fileSystem) {
    const bool perFrame = !job.frameDir.empty();
    const std::optional<FrameTable> own = formTable(job, grid, kept, report);
    if (!own) return false;
    const FrameTable& table = *own;
    const std::vector<Piece> stored = storedPieces(table, kept);
    if (job.dedupe) report.statusLines.push_back(mergedStatus(kept, stored));
    for (const Piece& piece : stored) {
        report.sprites.push_back({piece.frame->name, job.kind, piece.frame->sprite.bytes.size()});
    }
    if (!job.check.empty()) {
        checkData(job, sheetData(job, grid, stored, table, job.guardName),
                  checkedFrames(job, stored), report, sheetData(job, grid, stored, table, {}));
        if (!job.index.empty()) checkIndex(job, indexData(table, stored), report);
        otherForms(job, grid, kept, stored, nullptr, report);
        return report.problems.empty();
    }
    std::optional<std::vector<std::string>> paths;
    if (perFrame && !(paths = claimFramePaths(job, stored, report))) return false;
    PreviewFiles previews;
    if (!sheetPreviews(job, picture, grid, sheet.frames, sheet.coverage, previews, report)) {
        return false;
    }
    addPaletteFile(job, picture.palette, previews);
    const std::vector<std::uint8_t> index =
        job.index.empty() ? std::vector<std::uint8_t>{} : indexData(table, stored);
    if (!job.index.empty()) previews.files.push_back({job.index, index});
    if (!otherForms(job, grid, kept, stored, &previews, report)) return false;
    const bool written =
        perFrame ? writeFrameFiles(job, stored, *paths, previews, report, fileSystem)
                 : writeSheetFile(job, sheetData(job, grid, stored, table, job.guardName), previews,
                                  report, fileSystem);
    if (written) report.statusLines.emplace_back(kDoneText);
    return written;
}

// --crop: each frame that draws converted again from the part it draws; the BIN bytes saved
// against the whole frames that would be kept without it.
std::size_t cropFrames(const ConvertJob& job, const PictureSurface& sheet,
                       const PaletteSlots& palette, std::vector<Frame>& frames) {
    std::size_t saved = 0;
    for (Frame& frame : frames) {
        const std::optional<FrameCell> part = drawnPart(frame);
        const std::size_t whole = frame.sprite.bytes.size();
        if (!part) {
            if (!job.skipEmpty) saved += whole;
            continue;
        }
        frame.cell = *part;
        frame.sprite = buildSprite(job.kind, frameView(sheet, *part), palette);
        saved += whole - frame.sprite.bytes.size();
    }
    return saved;
}

// Every frame converted once, whether it is kept or not (the preview shows them all), and with
// --mirror each one's mirror image, named NAME_k_mirror.
SheetFrames buildFrames(const ConvertJob& job, const JobPicture& picture, const SheetGrid& grid) {
    SheetFrames sheet;
    const std::vector<FrameCell> cells = frameCells(grid);
    sheet.frames =
        convertSheet(picture.surface(), cells, job.kind, picture.palette, job.spriteName);
    sheet.coverage = sheetCoverage(sheet.frames);
    if (!job.mirror) return sheet;
    const PictureSurface mirrored = mirroredCells(picture.surface(), grid);
    sheet.mirrors = convertSheet(mirrored, cells, job.kind, picture.palette, job.spriteName);
    for (Frame& mirror : sheet.mirrors) mirror.name += "_mirror";
    return sheet;
}

}  // namespace

void runSheet(const ConvertJob& job, const JobPicture& picture, JobReport& report,
              FileSystem& fileSystem) {
    std::string reason;
    const std::optional<SheetGrid> grid =
        sheetGrid(picture.surface().width(), picture.surface().height(), *job.frames, &reason);
    if (!grid) {
        // --strict is answered first, as for every picture.
        if (!refusedAsStrict(job, picture, paletteCoverage(picture.surface(), picture.palette),
                             report)) {
            report.problems.push_back({job.picture, reason});
        }
        return;
    }
    if (auto problem = sheetBoundProblem(job, picture, *grid)) {
        report.problems.push_back({job.picture, std::move(*problem)});
        return;
    }
    SheetFrames sheet = buildFrames(job, picture, *grid);
    if (refusedAsStrict(job, picture, sheet.coverage, report)) return;
    std::size_t cropped = 0;
    if (job.crop) {
        cropped = cropFrames(job, picture.surface(), picture.palette, sheet.frames);
        if (job.mirror) {
            cropped += cropFrames(job, mirroredCells(picture.surface(), *grid), picture.palette,
                                  sheet.mirrors);
        }
    }
    std::vector<Piece> kept;
    const bool leaveEmpty = job.skipEmpty || job.crop;
    for (const auto* group : {&sheet.frames, &sheet.mirrors}) {
        for (const Frame& frame : *group) {
            if (leaveEmpty && drawsNothing(job.kind, frame.sprite.coverage)) continue;
            kept.push_back({&frame, group == &sheet.mirrors, offsetIn(*grid, frame.cell)});
        }
    }
    const std::size_t keptFrames = static_cast<std::size_t>(
        std::count_if(kept.begin(), kept.end(), [](const Piece& piece) { return !piece.mirror; }));
    report.statusLines.push_back(
        sheetStatusText(grid->count(), grid->frame.width, grid->frame.height, keptFrames));
    if (job.crop) {
        report.statusLines.push_back(" Frames cut to what they draw, " + std::to_string(cropped) +
                                     " bytes saved.");
    }
    if (!finishSheet(job, picture, *grid, sheet, kept, report, fileSystem)) return;
    if (auto warning = picture.warning(job.kind, sheet.coverage)) {
        report.warnings.push_back(std::move(*warning));
    }
}

}  // namespace grivane
