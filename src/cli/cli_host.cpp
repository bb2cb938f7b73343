// CliHost and the writing of outputs to files or to standard output.
#include "cli/cli_host.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace grivane {

namespace {

std::optional<FileError> writeStandardOutput(std::span<const std::uint8_t> bytes) {
    // A full disk or a closed pipe must not pass for success: check the write and the flush.
    errno = 0;
    const std::size_t written = std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    if (written != bytes.size() || std::fflush(stdout) != 0) {
        const int error = errno != 0 ? errno : EIO;
        std::clearerr(stdout);
        return FileError{"standard output", std::strerror(error)};
    }
    return std::nullopt;
}

}  // namespace

std::vector<FileError> writeOutputs(const OutputTarget& target, std::span<const std::uint8_t> bytes,
                                    std::span<const FileToWrite> companions,
                                    FileSystem& fileSystem) {
    StagedOutputs staged;
    std::vector<FileError> errors = staged.stage(target, bytes, companions, fileSystem);
    if (!errors.empty()) return errors;
    return staged.commit(fileSystem);
}

std::vector<FileError> StagedOutputs::stage(const OutputTarget& target,
                                            std::span<const std::uint8_t> bytes,
                                            std::span<const FileToWrite> companions,
                                            FileSystem& fileSystem) {
    standardOutput_.reset();
    if (target.isStandardOutput()) {
        std::vector<FileError> errors = files_.stage(companions, fileSystem);
        if (errors.empty()) standardOutput_.emplace(bytes.begin(), bytes.end());
        return errors;
    }
    std::vector<FileToWrite> files{{target.path, bytes}};
    files.insert(files.end(), companions.begin(), companions.end());
    return files_.stage(files, fileSystem);
}

std::vector<FileError> StagedOutputs::commit(FileSystem& fileSystem) {
    std::vector<FileError> errors = files_.commit(fileSystem);
    if (standardOutput_ && errors.empty()) {
        if (auto error = writeStandardOutput(*standardOutput_)) errors.push_back(std::move(*error));
    }
    standardOutput_.reset();
    return errors;
}

std::optional<FileError> writeOutput(const OutputTarget& target,
                                     std::span<const std::uint8_t> bytes, FileSystem& fileSystem) {
    std::vector<FileError> errors = writeOutputs(target, bytes, {}, fileSystem);
    if (errors.empty()) return std::nullopt;
    return std::move(errors.front());
}

// Kept until the caller stages it with the files that go with it.
std::optional<FileError> CliHost::writeSpriteFile(const std::string&,
                                                  std::span<const std::uint8_t> bytes) {
    output_.assign(bytes.begin(), bytes.end());
    return std::nullopt;
}

}  // namespace grivane
