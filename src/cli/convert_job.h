// One picture's conversion as grivane-convert runs it, and the jobs a command line asks for.
#pragma once

#include "cli/cli_host.h"
#include "cli/command_line.h"
#include "cli/job_description.h"
#include "files/file_output.h"
#include "picture/picture_loader.h"

#include <string>
#include <variant>
#include <vector>

namespace grivane {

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
    std::vector<std::string> files;  // the staged files, for the report once they are in place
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
