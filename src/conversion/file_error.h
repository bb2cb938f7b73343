// A file that could not be written, as data: the windows and the command line put it into words.
#pragma once

#include <string>

namespace grivane {

struct FileError {
    std::string path;    // the target the caller asked for
    std::string reason;  // the system's reason, such as "No such file or directory"
    // The file is in place, whole; only the flush of its folder failed, so that its new name
    // may not survive a crash (reason: notDurableReason in the writer).
    bool inPlace = false;
};

}  // namespace grivane
