// The first steps of every job: the picture loaded, its palette chosen, and under --nearest its
// pixels moved onto the slots, under --key its key's pixels and those of low alpha made holes.
#pragma once

#include "cli/color_matching.h"
#include "cli/job_description.h"
#include "conversion/nearest_match.h"
#include "conversion/palette_coverage.h"
#include "conversion/palette_slots.h"
#include "conversion/picture_surface.h"
#include "conversion/transparency_key.h"
#include "picture/picture_loader.h"

#include <optional>
#include <vector>

namespace grivane {

struct JobPicture {
    LoadedPicture loaded;
    // Under --nearest, --key or for the masked kind: the colours as stored, not as shown, and
    // under --key their alpha with the key's pixels at 0.
    StoredPicture stored;
    PaletteSlots palette;
    std::optional<NearestMatch> matched;  // under --nearest
    std::optional<KeyedPicture> keyed;    // under --key, without --nearest
    // A layered file of several frames: its frames side by side in one row, each this size.
    std::optional<FrameSize> layeredFrame;

    // What the conversion runs on: the picture as shown, its pixels moved onto the slots, or its
    // transparent pixels made holes.
    const PictureSurface& surface() const {
        if (matched) return matched->picture;
        return keyed ? keyed->picture : loaded.surface;
    }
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
