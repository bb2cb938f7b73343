// Making -d's folder step by step, each existing step checked as the writer checks a link.
#include "cli/output_folder.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace grivane {

namespace {

FileError errorAt(const std::string& path, int error) { return {path, std::strerror(error)}; }

// A link in a world-writable sticky folder is followed only when this process or the folder's
// owner owns it, as the kernel's protected-symlinks rule has it for files.
bool linkAllowed(const std::string& parent, const struct stat& link) {
    struct stat folder {};
    if (::stat(parent.empty() ? "." : parent.c_str(), &folder) != 0) return true;
    const bool shared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
    return !shared || link.st_uid == ::geteuid() || link.st_uid == folder.st_uid;
}

// One step of the path: there and a folder, made, or the error.
std::optional<FileError> step(const std::string& parent, const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        if (errno != ENOENT) return errorAt(path, errno);
        if (::mkdir(path.c_str(), 0777) == 0 || errno == EEXIST) return std::nullopt;
        return errorAt(path, errno);
    }
    if (S_ISLNK(info.st_mode)) {
        if (!linkAllowed(parent, info)) return FileError{path, kSharedFolderLinkReason};
        if (::stat(path.c_str(), &info) != 0) return errorAt(path, errno);
    }
    if (!S_ISDIR(info.st_mode)) return errorAt(path, ENOTDIR);
    return std::nullopt;
}

}  // namespace

std::optional<FileError> prepareOutputFolder(const std::string& folder, bool make) {
    struct stat info {};
    // What is there, folder or not, the writer meets and names with each output.
    if (::stat(folder.c_str(), &info) == 0 || errno != ENOENT) return std::nullopt;
    if (!make) return FileError{folder, kNoFolderReason};
    std::string parent = folder.starts_with('/') ? "/" : "";
    for (std::size_t at = folder.find_first_not_of('/'); at != std::string::npos;) {
        const std::size_t end = folder.find('/', at);
        const std::string path = folder.substr(0, end);
        if (auto error = step(parent, path)) return error;
        parent = path;
        at = end == std::string::npos ? end : folder.find_first_not_of('/', end);
    }
    return std::nullopt;
}

}  // namespace grivane
