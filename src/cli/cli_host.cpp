// CliHost and the writing of outputs to files or to standard output.
#include "cli/cli_host.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <unistd.h>

namespace grivane {

namespace {

// Every byte to another descriptor, through short and interrupted writes.
std::optional<FileError> writeDescriptor(const std::string& path, int fd,
                                         std::span<const std::uint8_t> bytes) {
    // Counts the bytes already taken, so a short write resumes at the next one. With no bytes the
    // loop never runs and the result is success.
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR) continue;
        // A write that takes nothing without failing sets no errno, so EIO stands for it. Trying
        // again instead could loop forever.
        if (written <= 0) return FileError{path, std::strerror(written < 0 ? errno : EIO)};
        done += static_cast<std::size_t>(written);
    }
    return std::nullopt;
}

// Straight to the descriptor, in one write where the pipe or file takes it: through stdio the
// bytes would go in pieces of its buffer, after it asked what standard output is. Whatever
// stdio holds goes first. A full disk or a closed pipe must not pass for success.
std::optional<FileError> writeStandardOutput(std::span<const std::uint8_t> bytes) {
    // Cleared so that a flush failing without setting errno is told as EIO and not with the reason
    // of some earlier call.
    errno = 0;
    if (std::fflush(stdout) != 0) {
        // Read before clearerr, which might change errno.
        const int error = errno != 0 ? errno : EIO;
        std::clearerr(stdout);
        return FileError{"standard output", std::strerror(error)};
    }
    if (auto error = writeDescriptor("standard output", STDOUT_FILENO, bytes)) return error;
    return std::nullopt;
}

// The digits of a descriptor, as a whole name of the kernel's ("3" in /dev/fd/3).
std::optional<int> descriptorNumber(std::string_view digits) {
    // Nine digits reach at most 999999999, which fits an int, so the sum below cannot overflow.
    if (digits.empty() || digits.size() > 9) return std::nullopt;
    int value = 0;
    for (const char c : digits) {
        // One other character, such as a sign or a further slash, makes the whole name no
        // descriptor.
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

}  // namespace

// Decides how an output is written: a number means straight to that open descriptor, nothing means
// a file to be staged. An empty path counts as standard output.
std::optional<int> OutputTarget::descriptor() const {
    if (path.empty() || path == "/dev/stdout") return 1;
    if (path == "/dev/stderr") return 2;
    for (const std::string_view folder : {"/dev/fd/", "/proc/self/fd/"}) {
        // "/dev/fd/3" gives 3, while "/dev/fd/x" gives nothing and is then handled as an ordinary
        // path.
        if (path.starts_with(folder))
            return descriptorNumber(std::string_view(path).substr(folder.size()));
    }
    return std::nullopt;
}

// Staging comes first for the output and its companions together, and a failure there returns
// before commit has run for any of them.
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
    // A descriptor is written only in commit, when the caller's bytes may be gone, so they are
    // copied here. For a file this stays empty.
    std::vector<std::uint8_t> held;
    if (target.descriptor()) held.assign(bytes.begin(), bytes.end());
    return stageFiles(target, {target.path, bytes, target.keepWhenSame}, companions,
                      std::move(held), fileSystem);
}

// Takes the held bytes out of the stream, so a stream can be staged only once.
std::vector<FileError> StagedOutputs::stage(OutputStream& output,
                                            std::span<const FileToWrite> companions,
                                            FileSystem& fileSystem) {
    const OutputTarget& target = output.target_;
    FileToWrite file{target.path, {}, target.keepWhenSame};
    // Points into the stream, which therefore has to outlive the use of this entry.
    if (output.file_) file.streamed = &*output.file_;
    return stageFiles(target, file, companions, std::move(output.held_), fileSystem);
}

// held: a descriptor's bytes, for commit().
std::vector<FileError> StagedOutputs::stageFiles(const OutputTarget& target,
                                                 const FileToWrite& output,
                                                 std::span<const FileToWrite> companions,
                                                 std::vector<std::uint8_t>&& held,
                                                 FileSystem& fileSystem) {
    // Bytes left from an earlier staging must not be written by the next commit if this one fails.
    standardOutput_.reset();
    std::vector<FileToWrite> files{output};
    for (const FileToWrite& companion : companions) {
        FileToWrite file = companion;
        // Keeping an unchanged output extends to its companions, and a companion can also ask for
        // it alone.
        file.keepWhenSame = companion.keepWhenSame || target.keepWhenSame;
        files.push_back(file);
    }
    if (target.descriptor()) {
        // The output sits at index 0 and has no file to stage here, so only the companions go on.
        std::vector<FileError> errors = files_.stage(std::span(files).subspan(1), fileSystem);
        if (errors.empty()) {
            // Set even when there are no bytes: being set is what tells commit that a descriptor
            // is the target.
            standardOutput_.emplace(std::move(held));
            inPlace_ = target;
        }
        return errors;
    }
    return files_.stage(files, fileSystem);
}

std::vector<FileError> StagedOutputs::commit(FileSystem& fileSystem) {
    // The files go first because bytes sent to a descriptor cannot be taken back. If a companion
    // fails, nothing is written there; if the descriptor fails, the companions are already in
    // place.
    std::vector<FileError> errors = files_.commit(fileSystem);
    if (standardOutput_ && errors.empty()) {
        // Has a value here, since inPlace_ is set together with standardOutput_, and only for a
        // target with a descriptor.
        const int fd = *inPlace_.descriptor();
        // Descriptor 1 has stdio's buffer flushed ahead of it, also when named as "/dev/fd/1"; the
        // others are written directly.
        auto error = fd == 1 ? writeStandardOutput(*standardOutput_)
                             : writeDescriptor(inPlace_.path, fd, *standardOutput_);
        if (error) errors.push_back(std::move(*error));
    }
    // Dropped after a failure too, so a second commit does not send the bytes again.
    standardOutput_.reset();
    return errors;
}

OutputStream::OutputStream(const OutputTarget& target, FileSystem& fileSystem) : target_(target) {
    // Settles where append puts its bytes: into file_ when it exists, otherwise into held_ until
    // commit.
    if (!target.descriptor()) file_.emplace(target.path, fileSystem);
}

void OutputStream::append(std::span<const std::uint8_t> bytes) {
    if (file_) return file_->append(bytes);
    held_.insert(held_.end(), bytes.begin(), bytes.end());
}

// The same two steps as for a span of bytes, with the content taken from what was appended to the
// stream.
std::vector<FileError> writeOutputs(OutputStream& output, std::span<const FileToWrite> companions,
                                    FileSystem& fileSystem) {
    StagedOutputs staged;
    std::vector<FileError> errors = staged.stage(output, companions, fileSystem);
    if (!errors.empty()) return errors;
    return staged.commit(fileSystem);
}

std::optional<FileError> writeOutput(const OutputTarget& target,
                                     std::span<const std::uint8_t> bytes, FileSystem& fileSystem) {
    std::vector<FileError> errors = writeOutputs(target, bytes, {}, fileSystem);
    if (errors.empty()) return std::nullopt;
    // With no companions the errors concern this one output, and the first is the one told.
    return std::move(errors.front());
}

// Kept until the caller stages it with the files that go with it.
std::optional<FileError> CliHost::writeSpriteFile(const std::string&,
                                                  std::span<const std::uint8_t> bytes) {
    // Replaces what an earlier call left, so one sprite is held at a time. The path is ignored,
    // and no write happens here that could fail.
    output_.assign(bytes.begin(), bytes.end());
    return std::nullopt;
}

}  // namespace grivane
