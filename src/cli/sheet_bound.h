// The bound on a sheet's data, from its frame count and frame size alone: checked before its
// frames are converted, and before its picture is decoded where the header gives the size.
#pragma once

#include "cli/job_description.h"
#include "conversion/sprite_sheet.h"
#include "picture/picture_loader.h"

#include <cstdint>
#include <optional>
#include <string>

namespace grivane {

// The most data the job's form can make of the grid's frames: every frame stored whole under a
// name as long as the last one's, each with its mirror image under --mirror, its offsets as wide
// as the frame's under --crop, and the frame table the job asks for (its animations left out).
// The bytes of a frame's data print as wide whatever their values, so this holds for every
// picture of the grid's size; --dedupe, --skip-empty and --crop only make the data smaller.
std::uint64_t sheetDataBound(const ConvertJob& job, const SheetGrid& grid);

// The words a sheet over the bound is refused with: more frames (mirror images counted) than
// --reverse reads back, or more data than --check and --reverse read. Nothing within it.
std::optional<std::string> sheetBoundProblem(const ConvertJob& job, const SheetGrid& grid);

// The same for a picture of the announced size, before it is decoded, for the loader's
// AnnouncedSizeCheck: nothing where the job does not cut such a picture into frames, or would
// refuse it first for a reason of its own (a grid that does not fit, a layered file's frames
// with --frames, a layered option on another picture), or where --tag will choose the frames.
std::optional<std::string> announcedSheetProblem(const ConvertJob& job,
                                                 const AnnouncedPicture& picture);

}  // namespace grivane
