// Reading a data file whole: one descriptor, refused on its size or read to its end within
// the bound.
#include "cli/data_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace grivane {

namespace {

std::string tooLarge(std::size_t bound) {
    return "the file is larger than " + std::to_string(bound >> 20) + " MiB";
}

// Reads fd to its end, refusing more than bound bytes: a regular file of the given size into one
// buffer, anything else a mebibyte at a time, joined once it ends.
std::variant<std::vector<std::uint8_t>, std::string> readAll(int fd,
                                                             std::optional<std::size_t> size,
                                                             std::size_t bound) {
    constexpr std::size_t kBlock = std::size_t{1} << 20;
    std::vector<std::vector<std::uint8_t>> blocks;
    std::size_t total = 0;
    std::size_t filled = 0;  // of the last block
    for (;;) {
        if (blocks.empty() || filled == blocks.back().size()) {
            blocks.emplace_back(blocks.empty() && size ? *size + 1
                                                       : std::min(kBlock, bound + 1 - total));
            filled = 0;
        }
        std::vector<std::uint8_t>& block = blocks.back();
        const ssize_t got = ::read(fd, block.data() + filled, block.size() - filled);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::string(std::strerror(errno));
        if (got == 0) break;
        filled += static_cast<std::size_t>(got);
        total += static_cast<std::size_t>(got);
        if (total > bound) return tooLarge(bound);
    }
    blocks.back().resize(filled);
    if (blocks.size() == 1) return std::move(blocks.front());
    std::vector<std::uint8_t> bytes;
    bytes.reserve(total);
    for (std::vector<std::uint8_t>& block : blocks) {
        bytes.insert(bytes.end(), block.begin(), block.end());
        std::vector<std::uint8_t>().swap(block);
    }
    return bytes;
}

// A regular file says its size: one too large is refused unread, and one within the bound is
// read into a buffer of that size. Pipes and devices are read a mebibyte at a time, so that what
// they hold is never more than the bound.
std::variant<std::vector<std::uint8_t>, std::string> readDescriptor(int fd, std::size_t bound) {
    struct stat info {};
    const bool known = ::fstat(fd, &info) == 0;
    if (known && S_ISDIR(info.st_mode)) return std::string(std::strerror(EISDIR));
    const bool regular = known && S_ISREG(info.st_mode);
    if (regular && static_cast<std::uint64_t>(info.st_size) > bound) return tooLarge(bound);
    return readAll(
        fd, regular ? std::optional(static_cast<std::size_t>(info.st_size)) : std::nullopt, bound);
}

}  // namespace

std::variant<std::vector<std::uint8_t>, std::string> readDataFile(const std::string& path,
                                                                  std::size_t bound) {
    const bool standardInput = path == "-";
    const int fd = standardInput ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::string(std::strerror(errno));
    auto result = readDescriptor(fd, bound);
    if (!standardInput) ::close(fd);
    return result;
}

}  // namespace grivane
