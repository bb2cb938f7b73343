// --reverse: sprite data read back and written as a PNG in the palette's colours.
#pragma once

#include "cli/command_line.h"
#include "cli/job_description.h"
#include "conversion/palette_slots.h"
#include "conversion/reverse_picture.h"
#include "conversion/sprite_kind.h"
#include "conversion/work_meter.h"
#include "files/file_output.h"

#include <string>
#include <variant>

namespace grivane {

struct ReverseJob {
    std::string data;   // the data file; "-" for standard input
    std::string index;  // --index: the BIN sheet's index file; empty: none
    SpriteKind kind = SpriteKind::Graphlib;
    PaletteSlots palette;
    SpriteLayout layout;
    std::string output;  // empty: standard output
    bool listOnly =
        false;  // --list-outputs: the PNG is made and named (JobReport::files), not written
    // Where the reading, the layout and the PNG count off their steps for the progress line;
    // nothing: they count for nobody.
    WorkMeter* meter = nullptr;
};

// The job of a --reverse command line, or a usage error when its palette could not give
// pictures that convert back to the same data.
std::variant<ReverseJob, UsageError> planReverse(const ConvertOptions& options);

// Reads the data, lays its sprites out and writes the PNG whole; bad data writes nothing and
// is reported with the byte or line where it goes wrong. A sheet with a frame table (a text's,
// or the BIN index) comes back as its frames in order, each in a cell of the table's size with
// its stored sprite at its offset, so that frames stored once show wherever they are shown.
JobReport runReverse(const ReverseJob& job, FileSystem& fileSystem = FileSystem::system());

}  // namespace grivane
