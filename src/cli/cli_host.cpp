// CliHost and the writing of outputs to files or to standard output.
#include "cli/cli_host.h"

#include "conversion/file_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace grivane {

std::optional<FileError> writeOutput(const OutputTarget& target,
                                     std::span<const std::uint8_t> bytes, FileSystem& fileSystem) {
    if (!target.isStandardOutput()) return writeFileAtomically(target.path, bytes, fileSystem);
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

CliHost::CliHost(const PictureSurface& picture, const PaletteSlots& palette, OutputTarget binTarget,
                 FileSystem& fileSystem)
    : picture_(picture),
      palette_(palette),
      binTarget_(std::move(binTarget)),
      fileSystem_(fileSystem) {}

// The encoder passes the path it announced; the target decides, so that "-" means stdout.
std::optional<FileError> CliHost::writeSpriteFile(const std::string&,
                                                  std::span<const std::uint8_t> bytes) {
    return writeOutput(binTarget_, bytes, fileSystem_);
}

}  // namespace grivane
