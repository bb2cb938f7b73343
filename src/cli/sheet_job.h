// The frames of a sheet, and --check: what a loaded picture's conversion becomes besides a file.
#pragma once

#include "cli/convert_job.h"
#include "conversion/file_output.h"
#include "conversion/palette_slots.h"
#include "conversion/picture_surface.h"

#include <string>
#include <vector>

namespace grivane {

// Where a sheet cut into one BIN file a frame (job.frameDir) writes frame index:
// DIR/NAME_k.bin, NAME_k the frame's name.
std::string frameFilePath(const ConvertJob& job, int index);

// With job.frames, converts every frame and writes them (one file, or one BIN file a frame in
// job.frameDir) and the whole sheet's preview and changes picture (changes holds the flag of
// every pixel of the sheet); with job.check, compares the conversion with that file instead
// and writes nothing. Frame files that would be a picture or another output of the run are a
// usage problem, and then nothing of the sheet is written. Problems and status lines go to the
// report.
void finishSheetOrCheck(const ConvertJob& job, const PictureSurface& picture,
                        const PaletteSlots& palette, const std::vector<bool>& changes,
                        JobReport& report, FileSystem& fileSystem);

}  // namespace grivane
