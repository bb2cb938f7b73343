// The frames of a sheet, and --check: what a loaded picture's conversion becomes besides a file.
#pragma once

#include "cli/convert_job.h"
#include "conversion/file_output.h"
#include "conversion/palette_slots.h"
#include "conversion/picture_surface.h"

#include <vector>

namespace grivane {

// With job.frames, converts every frame and writes them (one file, or one BIN file a frame in
// job.frameDir) and the whole sheet's preview and changes picture (changes holds the flag of
// every pixel of the sheet); with job.check, compares the conversion with that file instead
// and writes nothing. Problems and status lines go to the report.
void finishSheetOrCheck(const ConvertJob& job, const PictureSurface& picture,
                        const PaletteSlots& palette, const std::vector<bool>& changes,
                        JobReport& report, FileSystem& fileSystem);

}  // namespace grivane
