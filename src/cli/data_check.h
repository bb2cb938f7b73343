// --check: the data a conversion gives compared with a data file, nothing written.
#pragma once

#include "cli/job_description.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace grivane {

// One sprite's data in the job's form, as the conversion gives it: the picture's, or a frame's.
struct CheckedSprite {
    int frame = -1;    // -1: the picture is no sheet
    std::string name;  // the sprite's name in its text
    std::vector<std::uint8_t> data;
};

// The sprites whose data, one after another, make expected: asked for only when the data file
// differs, to say where in the terms of the data. Empty for a form printed as a whole (the
// header), whose place is its line.
using CheckedSprites = std::function<std::vector<CheckedSprite>()>;

// Reads job.check and compares it with expected: " Done!" when they are the same; otherwise
// where they first differ, as "differs from PICTURE's conversion: frame 2 (walk_2), line 101,
// row 3" (a text), "frame 2, byte 37 of the frame" (BIN), or a label that is not the name the
// conversion gives. A difference is marked so (JobProblem::difference); a data file that cannot
// be read is a problem of its own.
// A header's include guard depends on where it was written: the data a file would have and the data
// standard output gives (alsoAccepted, when they differ) both pass.
void checkData(const ConvertJob& job, std::span<const std::uint8_t> expected,
               const CheckedSprites& sprites, JobReport& report,
               std::span<const std::uint8_t> alsoAccepted = {});

// --check with --index: reads job.index and compares it with the index the conversion gives,
// byte for byte. A difference is a problem as checkData's (and takes back its " Done!").
void checkIndex(const ConvertJob& job, std::span<const std::uint8_t> expected, JobReport& report);

}  // namespace grivane
