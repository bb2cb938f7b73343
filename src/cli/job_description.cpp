// The file names a job derives from its description.
#include "cli/job_description.h"

namespace grivane {

std::string pathIn(const std::string& directory, const std::string& name) {
    return directory.ends_with('/') ? directory + name : directory + "/" + name;
}

std::string frameFilePath(const ConvertJob& job, int index) {
    return pathIn(job.frameDir, job.spriteName + "_" + std::to_string(index) + ".bin");
}

}  // namespace grivane
