// The files a command line would write, checked against each other and against its pictures.
#pragma once

#include "cli/job_description.h"

#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <variant>

namespace grivane {

// A file a job would write, and how a message names it ("output", "preview", "frame").
struct PlannedFile {
    std::string path;
    const char* role;
};

// The pictures of one run and every file its jobs will write, so that files named only once a
// picture is loaded (a sheet's frame files) meet the same check as those the command line
// names. Files are compared by what they are, not how they are spelt: device and inode for
// those that exist (./a.png and a.png, a link and its file, two hard links), and for every file
// the place it is or will be, its folder's real path and its name after any symbolic link. The
// place still matches once an earlier job has written the file, which a later job's check may
// meet. Devices and pipes are never a clash: writing one destroys nothing. The same picture
// given twice writes the same files twice, which is no clash. Safe to use from several threads.
class OutputClaims {
public:
    // Every picture of the jobs, then each job's planned files in order; the words of the first
    // clash, if any.
    static std::variant<std::shared_ptr<OutputClaims>, std::string> plan(
        std::span<const ConvertJob> jobs);

    // The words for the first of the files the picture's job would write that is one of the
    // pictures, one file with another of that job's files, or one file with a file of another
    // picture claimed before; a clash claims nothing. Without one, the files are claimed.
    std::optional<std::string> claim(const std::string& picture,
                                     std::span<const PlannedFile> files);

    OutputClaims();
    ~OutputClaims();
    OutputClaims(const OutputClaims&) = delete;
    OutputClaims& operator=(const OutputClaims&) = delete;

private:
    struct State;  // the pictures, the claimed files and their indexes
    std::mutex mutex_;
    std::unique_ptr<State> state_;
};

// Checks every job's planned files as OutputClaims::plan does and, when none clashes, hands
// every job the run's claims (ConvertJob::claims), against which its sheet's frame files are
// checked once it is cut. The words of the first clash otherwise.
std::optional<std::string> claimOutputs(std::span<ConvertJob> jobs);

// The files a sheet's frames (or, as role says, its animations' previews) will be written to,
// checked before any of them (or the sheet's preview) is written: against the run's claims, or
// without them against the job's own picture and files. The words of a clash; otherwise the files
// are claimed.
std::optional<std::string> claimFrameFiles(const ConvertJob& job,
                                           std::span<const std::string> paths,
                                           const char* role = "frame");

// Whether writing output (empty: standard output) would replace input ("-": standard input),
// by the same identities.
bool wouldOverwrite(const std::string& output, const std::string& input);

}  // namespace grivane
