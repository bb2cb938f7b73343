// One picture's conversion as grivane-convert runs it, and the jobs a command line asks for.
#pragma once

#include "cli/cli_host.h"
#include "cli/command_line.h"
#include "conversion/file_output.h"
#include "conversion/palette_slots.h"
#include "conversion/sprite_kind.h"
#include "conversion/sprite_sheet.h"
#include "picture/picture_loader.h"

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace grivane {

class OutputClaims;

// Paths are the bytes of the command line, passed on unchanged.
struct ConvertJob {
    std::string picture;
    SpriteKind kind = SpriteKind::Graphlib;
    OutputFormat format = OutputFormat::Asm;
    bool header = false;  // with format C: the C header printed from the BIN bytes
    ConvertOptions::Syntax syntax = ConvertOptions::Syntax::Motorola;  // with format Asm
    std::string spriteName;                                            // used verbatim
    std::optional<PaletteSlots> palette;  // nothing: autodetected from the picture
    std::string output;                   // empty: standard output
    std::string preview;                  // empty: no preview
    std::string previewChanges;           // empty: no changes picture
    bool nearest = false;                 // nearest-colour matching instead of exact
    std::optional<FrameSize> frames;      // the picture is a sheet of frames of this size
    bool skipEmpty = false;               // frames that draw nothing are left out
    std::string frameDir;                 // BIN frames: one file DIR/NAME_k.bin each
    std::string check;                    // compare with this data file, write nothing
    bool strict = false;                  // a warning is an error, and nothing is written
    FallbackDecoder fallback;             // the formats the loader has no decoder of its own for
    // The run's pictures and planned files, which a sheet's frame files are checked against once
    // it is cut (see claimOutputs); nothing: the job's own picture and files only.
    std::shared_ptr<OutputClaims> claims;
};

// Errors are data here; main() puts them into "grivane-convert: PATH: reason".
struct JobProblem {
    std::string path;  // the picture, or the output that could not be written
    std::string reason;
    // A file that would be a picture or another output, found only once the picture was read:
    // a usage error, whose words are the whole reason; nothing of the job was written.
    bool usage = false;
};

struct JobReport {
    std::vector<std::string> statusLines;  // what the main window's status line would show
    std::vector<std::string> warnings;     // words for "grivane-convert: PATH: warning: "
    std::vector<JobProblem> problems;      // empty exactly when everything asked was written
};

// Load ("-" is standard input), palette, encode, then write the output and the preview, both or
// neither. A picture that cannot be used writes nothing. The tool always runs on the real file
// system; tests hand in one that fails where root cannot be refused, and an opener that refuses
// the picture. It is stageJob() and commitJob().
JobReport runJob(const ConvertJob& job, FileSystem& fileSystem = FileSystem::system(),
                 const PictureOpener& openPicture = openPictureFile);

// A job done up to its outputs' taking their places: they are whole and flushed in temporary
// files, and the report lacks only what the putting in place decides.
struct StagedJob {
    JobReport report;
    StagedOutputs outputs;
    std::string status;    // the last status line but for the outcome of the putting in place
    bool pending = false;  // whether commitJob has that status line to add
};

// Everything of runJob up to the renames: the slow part, which a batch runs on every core. A
// sheet's frames and --check need no second step: their files are written here, so a batch
// hands such a job a file system whose renames wait for the job's turn.
StagedJob stageJob(const ConvertJob& job, FileSystem& fileSystem = FileSystem::system(),
                   const PictureOpener& openPicture = openPictureFile);

// Puts the staged outputs in place, or takes them away again, and completes the report. The
// files replaced are freed when `staged` is destroyed (see StagedFiles), which a batch leaves
// to its threads.
JobReport commitJob(StagedJob& staged, FileSystem& fileSystem = FileSystem::system());

// One job per picture, or a usage error when an output would be one of the pictures or another
// output (see claimOutputs).
std::variant<std::vector<ConvertJob>, UsageError> planJobs(const ConvertOptions& options);

}  // namespace grivane
