// The first steps of every job: the picture loaded, its palette chosen, and under --nearest its
// pixels moved onto the slots.
#pragma once

#include "cli/color_matching.h"
#include "cli/job_description.h"
#include "conversion/nearest_match.h"
#include "conversion/palette_coverage.h"
#include "conversion/palette_slots.h"
#include "conversion/picture_surface.h"
#include "picture/picture_loader.h"

#include <optional>
#include <vector>

namespace grivane {

struct JobPicture {
    LoadedPicture loaded;
    StoredPicture stored;  // under --nearest: the colours as stored, not as shown
    PaletteSlots palette;
    std::optional<NearestMatch> matched;  // under --nearest
    // A layered file of several frames: its frames side by side in one row, each this size.
    std::optional<FrameSize> layeredFrame;

    // What the conversion runs on: the picture as shown, or its pixels moved onto the slots.
    const PictureSurface& surface() const { return matched ? matched->picture : loaded.surface; }
    // The flag of every pixel the changes picture marks: those --nearest moved, or those in no
    // slot, which the coverage of the conversion counted (the pixels are looked at only when it
    // counted some).
    std::vector<bool> changedPixels(const PaletteCoverage& coverage) const;
    // The warning the conversion's coverage deserves; under --nearest every pixel of alpha 128
    // or more has its slot and the others are meant to be White or transparent: nothing.
    std::optional<std::string> warning(SpriteKind kind, const PaletteCoverage& coverage) const;
};

// Loads ("-" is standard input) and chooses the palette; nothing when the picture cannot be
// used, with the problem in the report. The status lines of both steps go to the report.
std::optional<JobPicture> loadJobPicture(const ConvertJob& job, const PictureOpener& openPicture,
                                         JobReport& report);

// Under --strict, the coverage's warning as the job's problem: true when there is one, and then
// nothing may be written.
bool refusedAsStrict(const ConvertJob& job, const JobPicture& picture,
                     const PaletteCoverage& coverage, JobReport& report);

}  // namespace grivane
