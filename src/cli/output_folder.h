// -d's folder, looked at (or with --mkdir made) before any picture is read.
#pragma once

#include "files/file_output.h"

#include <optional>
#include <string>

namespace grivane {

inline constexpr const char* kNoFolderReason = "no such folder (create it, or add --mkdir)";

// Nothing when folder is a folder, or was made with its missing parents (mode 0777 less the
// umask) under make; otherwise the error: a missing folder without make as kNoFolderReason, a step
// that is a symbolic link the kernel's protected-symlinks rule would not follow as the writer's
// refusal. A step that is no folder, or cannot be made, is named in the error's path.
std::optional<FileError> prepareOutputFolder(const std::string& folder, bool make);

}  // namespace grivane
