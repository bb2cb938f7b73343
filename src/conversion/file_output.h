// Atomic file output: the sprite files, header files and previews the program writes.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <sys/types.h>

namespace grivane {

// Errors are data here; the windows and the command line put them into words.
struct FileError {
    std::string path;    // the target the caller asked for
    std::string reason;  // the system's reason, such as "No such file or directory"
};

// The system calls the writer makes, as a seam: tests replace one of them to make it fail
// where the operating system would not (a root test run ignores permission bits).
class FileSystem {
public:
    virtual ~FileSystem() = default;
    // Each returns 0 or an errno value.
    virtual int createTemporary(const std::string& directory, int& fd, std::string& tempPath);
    virtual int write(int fd, const std::uint8_t* data, std::size_t size, std::size_t& written);
    virtual int sync(int fd);
    virtual int close(int fd);
    virtual int rename(const std::string& from, const std::string& to);
    virtual int remove(const std::string& path);
    virtual int setMode(int fd, mode_t mode);
    // Whether this process may write the existing file at path; a read-only file gives EACCES.
    virtual int checkWritable(const std::string& path);
    // Opens an existing device or pipe (/dev/null, a terminal, a FIFO) to be written in place.
    virtual int openInPlace(const std::string& path, int& fd);

    static FileSystem& system();
};

// Writes the bytes to a temporary file beside the target and renames it over the target only
// when every byte is written and flushed. On failure the old file stays as it was and no
// temporary file is left. An existing target keeps its permission bits, and one this process
// may not write is refused rather than replaced. A symbolic link is followed, so the file it
// points to is replaced and the link stays. A device or pipe has nothing to replace and is
// written in place; any other target that is no regular file is refused.
[[nodiscard]] std::optional<FileError> writeFileAtomically(
    const std::string& path, std::span<const std::uint8_t> bytes,
    FileSystem& fileSystem = FileSystem::system());

}  // namespace grivane
