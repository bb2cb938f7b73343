// The pictures that go with a job's output: the preview and the changes picture, made from the
// sprite's own bytes decoded.
#pragma once

#include "cli/job_description.h"
#include "conversion/palette_slots.h"
#include "conversion/preview.h"
#include "files/file_output.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace grivane {

// The PNG files of one job and its palette file, and the same as files to write with the output.
struct PreviewFiles {
    std::vector<std::vector<std::uint8_t>> pictures;
    std::vector<FileToWrite> files;  // the bytes are pictures'
};

// Makes the preview and the changes picture the job asks for (job.preview, job.previewChanges)
// from the decoded sprite (nothing: the sprite could not be decoded), cropped to width x height,
// opaque but for the masked kind's transparent pixels. changed gives the changes picture's flags
// and is asked only when that picture is. False, with the problem in the report (the changes
// picture's named with changesFailure), when one cannot be made.
bool makePreviewFiles(const ConvertJob& job, const std::optional<PreviewImage>& sprite, int width,
                      int height, const std::function<std::vector<bool>()>& changed,
                      std::string_view changesFailure, PreviewFiles& out, JobReport& report);

// Where --preview PREVIEW puts a sheet's animation NAME: PREVIEW without a last ".png" (in any
// case), then "_NAME.png" ("look.png" and "walk" give "look_walk.png").
std::string animationPreviewPath(std::string_view preview, std::string_view name);

// With job.preview, one animated PNG for each of the job's animations, beside the preview: the
// cells of the sheet's preview (frames of grid's size, row by row) in the animation's order,
// each for its duration. False, with the problem in the report, when one cannot be made.
bool addAnimationPreviews(const ConvertJob& job, const PreviewImage& sheet, const SheetGrid& grid,
                          PreviewFiles& out, JobReport& report);

// The palette file of --write-palette (job.writePalette), when asked for: the palette used and,
// for the masked kind, the key, in the format of the file's extension.
void addPaletteFile(const ConvertJob& job, const PaletteSlots& palette, PreviewFiles& out);

}  // namespace grivane
