// Reading a data file whole: one descriptor, read to its end or to the bound.
#include "cli/data_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace grivane {

std::variant<std::vector<std::uint8_t>, std::string> readDataFile(const std::string& path,
                                                                  std::size_t bound) {
    const bool standardInput = path == "-";
    const int fd = standardInput ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::string(std::strerror(errno));
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        if (!standardInput) ::close(fd);
        return std::string(std::strerror(EISDIR));
    }
    std::vector<std::uint8_t> bytes;
    std::string failure;
    std::size_t filled = 0;
    for (;;) {
        if (bytes.size() - filled < 65536) bytes.resize(filled + 65536 * 4);
        const ssize_t got = ::read(fd, bytes.data() + filled, bytes.size() - filled);
        if (got < 0) {
            if (errno == EINTR) continue;
            failure = std::strerror(errno);
            break;
        }
        if (got == 0) break;
        filled += static_cast<std::size_t>(got);
        if (filled > bound) {
            failure = "the file is larger than " + std::to_string(bound >> 20) + " MiB";
            break;
        }
    }
    if (!standardInput) ::close(fd);
    if (!failure.empty()) return failure;
    bytes.resize(filled);
    return bytes;
}

}  // namespace grivane
