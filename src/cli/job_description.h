// One picture's job as grivane-convert plans it, and the report a job gives back.
#pragma once

#include "conversion/animation.h"
#include "conversion/output_form.h"
#include "conversion/palette_slots.h"
#include "conversion/sprite_index.h"
#include "conversion/sprite_kind.h"
#include "conversion/sprite_sheet.h"
#include "conversion/work_meter.h"
#include "files/file_output.h"
#include "picture/picture_loader.h"

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace grivane {

class OutputClaims;

// Paths are the bytes of the command line, passed on unchanged.
struct ConvertJob {
    std::string picture;
    SpriteKind kind = SpriteKind::Graphlib;
    const OutputForm* form = &outputForm(OutputFormat::Asm);  // a row of the form table
    std::string spriteName;                                   // used verbatim
    std::string guardName;  // a header's include guard is made from it (headerGuardName)
    std::optional<PaletteSlots> palette;  // nothing: autodetected from the picture
    std::optional<ColorValue> key;        // the masked kind's transparent colour
    std::string writePalette;             // empty: no palette file written
    std::string output;                   // empty: standard output
    std::string preview;                  // empty: no preview
    std::string previewChanges;           // empty: no changes picture
    bool nearest = false;                 // nearest-colour matching instead of exact
    std::optional<FrameSize> frames;      // the picture is a sheet of frames of this size
    bool skipEmpty = false;               // frames that draw nothing are left out
    LayerSelection layered;               // a layered picture's frame and layers
    std::string tag;                      // a layered picture's tag whose frames alone are used
    std::string frameDir;                 // BIN frames: one file DIR/NAME_k.bin each
    bool table = false;                   // the text forms end in the frame table
    bool dedupe = false;                  // frames of the same bytes are stored once
    bool mirror = false;                  // each frame's mirror image is stored after the frames
    bool crop = false;                    // each frame is cut to what it draws, with its offset
    std::string index;                    // a BIN sheet's frame index file; empty: none
    std::vector<Animation> animations;    // each one's tables follow the frame table
    std::string check;                    // compare with this data file, write nothing
    // The form was chosen with -f and --syntax, which a difference's hint may name; a project
    // names its forms with keys of its own.
    bool formByOptions = true;
    bool strict = false;     // a warning is an error, and nothing is written
    bool ifChanged = false;  // files that hold their bytes already are left alone
    // --list-outputs: the job goes as far as naming its files (JobReport::files), writes none.
    bool listOnly = false;
    FallbackDecoder fallback;  // the formats the loader has no decoder of its own for
    // The same sprite's other forms (a project's sprite of several): each a job of this picture
    // and these options but for its form, its files and what belongs to its form (the table,
    // the index, the animations). Their files are written with this job's, all or none, from
    // the one picture read, and checked with it; their own pictures and claims are not used.
    std::vector<ConvertJob> sameSprite;
    // The run's pictures and planned files, which a sheet's frame files are checked against once
    // it is cut (see claimOutputs); nothing: the job's own picture and files only.
    std::shared_ptr<OutputClaims> claims;
    // Where the job counts off its long steps (a sheet's frames, a layered file's frames, the
    // sprites read back) for the progress line; nothing: they count for nobody.
    WorkMeter* meter = nullptr;
};

// Errors are data here; main() puts them into "grivane-convert: PATH: reason".
struct JobProblem {
    std::string path;  // the picture, or the output that could not be written
    std::string reason;
    // A file that would be a picture or another output, found only once the picture was read:
    // a usage error, whose words are the whole reason; nothing of the job was written.
    bool usage = false;
    // --check found the data different from the conversion (exit 1; every other problem of a
    // check is trouble, exit 2).
    bool difference = false;
};

struct JobReport {
    std::vector<std::string> statusLines;  // what the main window's status line would show
    std::vector<std::string> warnings;     // words for "grivane-convert: PATH: warning: "
    std::vector<JobProblem> problems;      // empty exactly when everything asked was written
    // The files put in place (those kept as they were too), in the order written; listing, the
    // files the job would write. Standard output is no file and never among them.
    std::vector<std::string> files;
    // The sprites the data holds, once they are built: the picture's, or a sheet's stored frames.
    std::vector<IndexedSprite> sprites;
};

// The paths of the files, in their order.
std::vector<std::string> pathsOf(std::span<const FileToWrite> files);
// The files an output (empty: standard output, no file) and its companions are written to, in
// the order JobReport::files names them: the output first.
std::vector<std::string> filesOf(const std::string& output,
                                 std::span<const FileToWrite> companions);

// NAME in the folder DIR, with one '/' between them.
std::string pathIn(const std::string& directory, const std::string& name);

// Where a sheet cut into one BIN file a frame (job.frameDir) writes frame index:
// DIR/NAME_k.bin, NAME_k the frame's name.
std::string frameFilePath(const ConvertJob& job, int index);

}  // namespace grivane
