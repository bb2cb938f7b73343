// The files a command line would write, checked against each other and against its pictures.
#pragma once

#include "cli/convert_job.h"

#include <optional>
#include <span>
#include <string>

namespace grivane {

// Words for the first output that is one of the pictures or one file with another output, or
// nothing. Files are compared by what they are, not how they are spelt: device and inode for
// those that exist (./a.png and a.png, a link and its file), the folder's real path and the
// name for those that do not yet. Devices and pipes are never a clash: writing one destroys
// nothing. The same picture given twice writes the same output twice, which is no clash.
std::optional<std::string> findOutputClash(std::span<const ConvertJob> jobs);

// Whether writing output (empty: standard output) would replace input ("-": standard input),
// by the same identities.
bool wouldOverwrite(const std::string& output, const std::string& input);

}  // namespace grivane
