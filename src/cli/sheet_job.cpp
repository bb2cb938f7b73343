// Sheets cut into frames: one sprite a frame, and the files, previews and check made of them.
#include "cli/sheet_job.h"

#include "cli/cli_host.h"
#include "cli/data_check.h"
#include "cli/data_file.h"
#include "cli/output_clashes.h"
#include "cli/preview_files.h"
#include "cli/sheet_bound.h"
#include "cli/sheet_frames.h"
#include "cli/sheet_outputs.h"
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
#include <optional>
#include <string>
#include <vector>

namespace grivane {

namespace {

using Pieces = std::vector<const Piece*>;

// The frames' files one after another: the sheet's preview first, then each frame, so that a
// preview that cannot be written leaves every output as it was. Each frame is converted again
// from the sheet as it is written.
bool writeFrameFiles(const SheetSource& source, const Pieces& stored,
                     const std::vector<std::string>& paths, const PreviewFiles& previews,
                     JobReport& report, FileSystem& fileSystem) {
    const ConvertJob& job = source.job();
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
    for (std::size_t i = 0; i < stored.size(); ++i) {
        const Sprite sprite = source.convert(*stored[i]);
        if (auto error = writeOutput({paths[i], keepWhenSame}, sprite.bytes, fileSystem)) {
            report.statusLines.push_back(writeFailureText({paths[i], error->reason}));
            report.problems.push_back({paths[i], error->reason});
            return false;
        }
        report.files.push_back(paths[i]);
    }
    return true;
}

// The one file of the frames, streamed already (unless only listed), with the previews, all or
// none.
bool writeSheetFile(const ConvertJob& job, OutputStream* output, const PreviewFiles& previews,
                    JobReport& report, FileSystem& fileSystem) {
    if (job.listOnly) {
        report.files = filesOf(job.output, previews.files);
        return true;
    }
    const std::vector<FileError> errors = writeOutputs(*output, previews.files, fileSystem);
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
std::optional<std::vector<std::string>> claimFramePaths(const ConvertJob& job, const Pieces& stored,
                                                        JobReport& report) {
    std::vector<std::string> paths;
    paths.reserve(stored.size());
    for (const Piece* piece : stored) paths.push_back(pathIn(job.frameDir, piece->name + ".bin"));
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
        const auto index = static_cast<std::size_t>(piece.cell.index);
        (piece.mirror ? table.mirrorStoredAs : table.storedAs)[index] = piece.name;
        if (job.crop) (piece.mirror ? table.mirrorOffsets : table.offsets)[index] = piece.offset;
    }
    table.frameWidth = grid.frame.width;
    table.frameHeight = grid.frame.height;
    table.animations = job.animations;
    return table;
}

// --dedupe: each piece whose bytes (and place in the cell) an earlier kept piece has is stored
// as that one.
void mergeRepeats(FrameTable& table, const std::vector<Piece>& kept) {
    for (const Piece& piece : kept) {
        (piece.mirror ? table.mirrorStoredAs
                      : table.storedAs)[static_cast<std::size_t>(piece.cell.index)] =
            kept[piece.first].name;
    }
}

// The kept pieces stored under their own names: all of them, but for --dedupe's repeats.
Pieces storedPieces(const ConvertJob& job, const std::vector<Piece>& kept) {
    Pieces stored;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (storedBy(job.dedupe, kept[i], i)) stored.push_back(&kept[i]);
    }
    return stored;
}

// " 5 repeated frames stored once, 360 bytes saved." (BIN bytes).
std::string mergedStatus(const std::vector<Piece>& kept, const Pieces& stored) {
    std::size_t saved = 0;
    for (const Piece& piece : kept) saved += piece.size;
    for (const Piece* piece : stored) saved -= piece->size;
    const std::size_t merged = kept.size() - stored.size();
    return " " + std::to_string(merged) + (merged == 1 ? " repeated frame" : " repeated frames") +
           " stored once, " + std::to_string(saved) + " bytes saved.";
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

std::vector<std::uint8_t> indexData(const FrameTable& table, const Pieces& stored) {
    std::vector<StoredFrame> frames;
    for (const Piece* piece : stored) frames.push_back({piece->name, piece->size});
    return binFrameIndex(table, frames);
}

// The sheet's data in one form, whole, for --check. guardName: the job's, or empty for
// standard output's.
std::vector<std::uint8_t> sheetData(const ConvertJob& job, const SheetSource& source,
                                    const Pieces& stored, const std::vector<Sprite>& sprites,
                                    const FrameTable& table, std::string_view guardName) {
    std::vector<HeaderFrame> parts;
    parts.reserve(stored.size());
    for (std::size_t i = 0; i < stored.size(); ++i) {
        parts.push_back({stored[i]->name, sprites[i].bytes,
                         job.crop ? &sprites[i].geometry : nullptr,
                         job.crop ? std::optional(stored[i]->offset) : std::nullopt});
    }
    const SheetGrid& grid = source.grid();
    return framesData(*job.form, job.kind,
                      spriteGeometry(job.kind, grid.frame.width, grid.frame.height), parts,
                      job.spriteName, endsInTable(job) ? &table : nullptr, guardName);
}

// Each stored piece's data in the job's form, to say in which frame a difference lies; nothing
// for a form printed as a whole.
CheckedSprites checkedFrames(const ConvertJob& job, const Pieces& stored,
                             const std::vector<Sprite>& sprites) {
    if (job.form->printFrames) return {};
    return [&job, &stored, &sprites] {
        std::vector<CheckedSprite> checked;
        for (std::size_t i = 0; i < stored.size(); ++i) {
            checked.push_back({stored[i]->cell.index, stored[i]->name,
                               formData(*job.form, sprites[i], stored[i]->name)});
        }
        return checked;
    };
}

// --check of one form: its data compared with its file, and its index with the index's. Only
// the header's data depends on where it is written (its include guard): the others' are printed
// once.
void checkForm(const ConvertJob& job, const SheetSource& source, const Pieces& stored,
               const std::vector<Sprite>& sprites, const FrameTable& table, JobReport& report) {
    checkData(job, sheetData(job, source, stored, sprites, table, job.guardName),
              checkedFrames(job, stored, sprites), report,
              job.form->printFrames ? sheetData(job, source, stored, sprites, table, {})
                                    : std::vector<std::uint8_t>{});
    if (!job.index.empty()) checkIndex(job, indexData(table, stored), report);
}

// The sheet's preview, its changes picture and its animations' previews, as the job asks.
bool sheetPreviews(const ConvertJob& job, const JobPicture& picture, const SheetGrid& grid,
                   const SheetPass& pass, PreviewFiles& previews, JobReport& report) {
    if (job.preview.empty() && job.previewChanges.empty()) return true;
    const PictureSurface& sheet = picture.surface();
    if (!makePreviewFiles(
            job, pass.preview, sheet.width(), sheet.height(),
            [&] { return picture.changedPixels(pass.coverage); }, "the preview could not be made",
            previews, report)) {
        return false;
    }
    if (pass.preview && !addAnimationPreviews(job, *pass.preview, grid, previews, report)) {
        return false;
    }
    return claimAnimationPreviews(job, report);
}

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

// --check of every form: the job's, then its other forms' (ConvertJob::sameSprite), each with
// its own table; sprites: the stored pieces'.
bool checkSheet(const SheetSource& source, const std::vector<Piece>& kept, const Pieces& stored,
                const std::vector<Sprite>& sprites, const FrameTable& table, JobReport& report) {
    const ConvertJob& job = source.job();
    checkForm(job, source, stored, sprites, table, report);
    for (const ConvertJob& other : job.sameSprite) {
        const std::optional<FrameTable> own = formTable(other, source.grid(), kept, report);
        if (!own) return false;
        checkForm(other, source, stored, sprites, *own, report);
    }
    return report.problems.empty();
}

// The sheet's other forms, each with its table, added to the files written with the job's:
// their data streamed, their indexes kept with the previews'. False when a table cannot be made.
bool otherForms(const SheetSource& source, const std::vector<Piece>& kept, const Pieces& stored,
                const SheetOutputs& outputs, std::vector<FrameTable>& tables,
                PreviewFiles& previews, JobReport& report) {
    const ConvertJob& job = source.job();
    for (std::size_t k = 0; k < job.sameSprite.size(); ++k) {
        const ConvertJob& other = job.sameSprite[k];
        std::optional<FrameTable> table = formTable(other, source.grid(), kept, report);
        if (!table) return false;
        previews.files.push_back(outputs.otherFile(k));
        if (!other.index.empty()) {
            previews.pictures.push_back(indexData(*table, stored));
            previews.files.push_back({other.index, previews.pictures.back()});
        }
        tables.push_back(std::move(*table));
    }
    return true;
}

// Everything after the frames are converted: the check, or the files.
bool finishSheet(const SheetSource& source, const SheetPass& pass, SheetOutputs& outputs,
                 JobReport& report, FileSystem& fileSystem) {
    const ConvertJob& job = source.job();
    const bool perFrame = !job.frameDir.empty();
    std::optional<FrameTable> own = formTable(job, source.grid(), pass.kept, report);
    if (!own) return false;
    const Pieces stored = storedPieces(job, pass.kept);
    if (job.dedupe) report.statusLines.push_back(mergedStatus(pass.kept, stored));
    for (const Piece* piece : stored)
        report.sprites.push_back({piece->name, job.kind, piece->size});
    if (!job.check.empty()) {
        return checkSheet(source, pass.kept, stored, outputs.checked(), *own, report);
    }
    std::optional<std::vector<std::string>> paths;
    if (perFrame && !(paths = claimFramePaths(job, stored, report))) return false;
    PreviewFiles previews;
    if (!sheetPreviews(job, source.picture(), source.grid(), pass, previews, report)) return false;
    addPaletteFile(job, source.picture().palette, previews);
    if (!job.index.empty()) {
        previews.pictures.push_back(indexData(*own, stored));
        previews.files.push_back({job.index, previews.pictures.back()});
    }
    std::vector<FrameTable> tables{std::move(*own)};
    if (!otherForms(source, pass.kept, stored, outputs, tables, previews, report)) return false;
    outputs.finish(stored, tables);
    const bool written = perFrame
                             ? writeFrameFiles(source, stored, *paths, previews, report, fileSystem)
                             : writeSheetFile(job, outputs.output(), previews, report, fileSystem);
    if (written) report.statusLines.emplace_back(kDoneText);
    return written;
}

// The sheet's status lines: its frames, and what --crop saved.
void sheetStatus(const ConvertJob& job, const SheetGrid& grid, const SheetPass& pass,
                 JobReport& report) {
    report.statusLines.push_back(
        sheetStatusText(grid.count(), grid.frame.width, grid.frame.height, pass.keptFrames));
    if (job.crop) {
        report.statusLines.push_back(" Frames cut to what they draw, " +
                                     std::to_string(pass.cropped) + " bytes saved.");
    }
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
    // Most sheets over the bound were refused from their header before they were decoded.
    if (auto problem = sheetBoundProblem(job, *grid)) {
        report.problems.push_back({job.picture, std::move(*problem)});
        return;
    }
    // Each stored frame goes into the files as it is converted; a sheet refused from here on
    // drops them, and no target is touched.
    const SheetSource source(job, picture, *grid);
    SheetOutputs outputs(source, fileSystem);
    const bool withPreview =
        job.check.empty() && (!job.preview.empty() || !job.previewChanges.empty());
    const SheetPass pass = convertPieces(
        source, withPreview,
        [&](const Piece& piece, const Sprite& sprite) { outputs.add(piece, sprite); });
    if (refusedAsStrict(job, picture, pass.coverage, report)) return;
    sheetStatus(job, *grid, pass, report);
    if (!finishSheet(source, pass, outputs, report, fileSystem)) return;
    if (auto warning = picture.warning(job.kind, pass.coverage)) {
        report.warnings.push_back(std::move(*warning));
    }
}

}  // namespace grivane
