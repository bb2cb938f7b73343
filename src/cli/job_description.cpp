// The file names a job derives from its description.
#include "cli/job_description.h"

namespace grivane {

// Puts together the paths of a job's files from strings alone, without looking at the disk;
// frameFilePath builds on pathIn, and filesOf on pathsOf.
std::string pathIn(const std::string& directory, const std::string& name) {
    return directory.ends_with('/') ? directory + name : directory + "/" + name;
}

std::vector<std::string> pathsOf(std::span<const FileToWrite> files) {
    std::vector<std::string> paths;
    paths.reserve(files.size());
    for (const FileToWrite& file : files) paths.push_back(file.path);
    return paths;
}

std::vector<std::string> filesOf(const std::string& output,
                                 std::span<const FileToWrite> companions) {
    std::vector<std::string> paths = pathsOf(companions);
    // An empty output adds no entry, so the list then starts with the first companion, or is
    // empty.
    if (!output.empty()) paths.insert(paths.begin(), output);
    return paths;
}

std::string frameFilePath(const ConvertJob& job, int index) {
    // Sprite walk, index 2, frameDir out or out/: out/walk_2.bin.
    return pathIn(job.frameDir, job.spriteName + "_" + std::to_string(index) + ".bin");
}

}  // namespace grivane
