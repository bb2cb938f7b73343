// The picture loader: one bounded read, the format from the first bytes, one decode, and the
// composition over the picture box's colour.
#include "picture/picture_loader.h"

#include "picture/ase_decoder.h"
#include "picture/picture_decoders.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace grivane {

namespace {

// What a header probe needs: every format's size lies within the first kilobyte, except a
// JPEG's, whose frame header may follow any amount of metadata.
constexpr std::size_t kHeaderBytes = 1024;

PictureLoadResult failure(const std::filesystem::path& path, PictureError::Kind kind,
                          std::string reason, int width = 0, int height = 0) {
    return {std::nullopt, PictureError{kind, path, std::move(reason), width, height}};
}

std::string systemReason(int error) { return std::strerror(error); }

PictureLoadResult tooLarge(const std::filesystem::path& path, int width, int height,
                           PictureSizeLimit limit) {
    return failure(path, PictureError::Kind::TooLarge, tooLargeReason(width, height, limit), width,
                   height);
}

// Closes a descriptor the loader opened, never standard input.
class Descriptor {
public:
    Descriptor(int fd, bool owned) : fd_(fd), owned_(owned) {}
    ~Descriptor() {
        if (owned_ && fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    void reset(int fd) {
        if (owned_ && fd_ >= 0) ::close(fd_);
        fd_ = fd;
        owned_ = true;
    }

private:
    int fd_;
    bool owned_;
};

// Takes O_NONBLOCK off a descriptor the loader opened with it; false when it was not set.
bool clearNonBlocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && (flags & O_NONBLOCK) != 0 &&
           ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

// Appends up to `count` bytes; false with errno set on a read error. Stops early at the end.
// Fills the room already reserved before it grows the buffer, so that a file of known size is
// read without a larger buffer being zeroed and copied. A regular file is read with the
// O_NONBLOCK it was opened with, which Linux ignores for it; should a file system honour it,
// the flag is taken off at the first EAGAIN (`opened`: the loader's own descriptor, never one
// it shares with the caller). A short read that leaves the buffer holding `size` bytes, the
// size fstat gave (0: none known), is the end: no further read is needed to see it.
bool readUpTo(int fd, std::vector<std::uint8_t>& bytes, std::size_t count, bool opened,
              std::size_t size) {
    const std::size_t target = bytes.size() + count;
    while (bytes.size() < target) {
        const std::size_t room = bytes.capacity() - bytes.size();
        const std::size_t want =
            std::min<std::size_t>(target - bytes.size(), room > 0 ? room : 1 << 16);
        const std::size_t at = bytes.size();
        bytes.resize(at + want);
        const ssize_t got = ::read(fd, bytes.data() + at, want);
        if (got < 0) {
            bytes.resize(at);
            if (errno == EINTR || (errno == EAGAIN && opened && clearNonBlocking(fd))) continue;
            return false;
        }
        bytes.resize(at + static_cast<std::size_t>(got));
        if (got == 0) break;
        if (size > 0 && static_cast<std::size_t>(got) < want && bytes.size() >= size) break;
    }
    return true;
}

// The picture the header announces, as the loader hands it over; nothing when the header gives
// no size, or one the decoder will refuse in its own words.
std::optional<AnnouncedPicture> announcedPicture(std::span<const std::uint8_t> bytes,
                                                 const PictureLoadOptions& options) {
    const std::optional<PictureSize> size = announcedSize(bytes);
    if (!size || size->width <= 0 || size->height <= 0 || !fitsLimit(*size, options.limit))
        return std::nullopt;
    AnnouncedPicture picture{size->width, size->height};
    if (const std::optional<int> frames = announcedFrameCount(bytes)) {
        picture.layered = true;
        if (*frames < 1 || *frames > kMaxLayeredFrames || size->width > kMaxLayeredCanvas ||
            size->height > kMaxLayeredCanvas)
            return std::nullopt;
        // As the frames are laid out: side by side when every one is asked for.
        if (options.layered.everyFrame && *frames > 1) {
            picture.frames = *frames;
            picture.width *= *frames;
        }
    }
    return picture;
}

// The caller's check of the announced size: its refusal, or nothing when it lets the picture
// be decoded (or there is no check or no size yet).
std::optional<PictureLoadResult> refusedFromSize(std::span<const std::uint8_t> bytes,
                                                 const std::filesystem::path& path,
                                                 const PictureLoadOptions& options) {
    if (!options.checkSize) return std::nullopt;
    const std::optional<AnnouncedPicture> picture = announcedPicture(bytes, options);
    if (!picture) return std::nullopt;
    std::optional<std::string> problem = options.checkSize(*picture);
    if (!problem) return std::nullopt;
    return failure(path, PictureError::Kind::Refused, std::move(*problem), picture->width,
                   picture->height);
}

// decodePicture, the size checked already when sizeChecked.
PictureLoadResult decodeChecked(std::span<const std::uint8_t> bytes,
                                const std::filesystem::path& path,
                                const PictureLoadOptions& options, bool sizeChecked);

std::string lowerExtension(const std::filesystem::path& path) {
    std::string extension = path.extension().string();
    if (!extension.empty()) extension.erase(0, 1);
    for (char& c : extension) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return extension;
}

}  // namespace

OpenedFile openPictureFile(const std::filesystem::path& path) {
    // Non-blocking, so that a file turned into a FIFO after it was looked at cannot hang the
    // open; the loader looks again at what it opened.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    return fd < 0 ? OpenedFile{-1, errno} : OpenedFile{fd, 0};
}

PictureLoadResult decodePicture(std::span<const std::uint8_t> bytes,
                                const std::filesystem::path& path,
                                const PictureLoadOptions& options) {
    return decodeChecked(bytes, path, options, false);
}

namespace {

PictureLoadResult decodeChecked(std::span<const std::uint8_t> bytes,
                                const std::filesystem::path& path,
                                const PictureLoadOptions& options, bool sizeChecked) {
    // Bytes beyond the bound are the decoder's to refuse, as too big a file.
    if (!sizeChecked && bytes.size() <= pictureFileBound(options.limit)) {
        if (std::optional<PictureLoadResult> refused = refusedFromSize(bytes, path, options))
            return std::move(*refused);
    }
    DecodeOutcome outcome =
        decodeBytes(bytes, options.limit, options.fallback, lowerExtension(path), options.layered,
                    options.straightPixels, options.meter);
    if (!outcome.pixels) {
        return failure(path, outcome.kind, std::move(outcome.reason), outcome.width,
                       outcome.height);
    }
    PictureSurface surface =
        outcome.composed ? std::move(*outcome.composed) : composeOverBackground(*outcome.pixels);
    if (!options.straightPixels) outcome.pixels->bytes = {};
    LoadedPicture picture{std::move(surface), std::move(*outcome.pixels),
                          std::move(outcome.layered)};
    return {std::move(picture), std::nullopt};
}

}  // namespace

PictureLoadResult loadPicture(const std::filesystem::path& path,
                              const PictureLoadOptions& options) {
    using Kind = PictureError::Kind;
    const bool streams = options.sources == PictureSources::FilesAndStreams;
    const bool standardInput = streams && path == "-";

    Descriptor file(STDIN_FILENO, false);
    if (!standardInput) {
        // Looked at before it is opened: opening a FIFO or a device may have effects of its own.
        struct stat status {};
        if (::stat(path.c_str(), &status) != 0)
            return failure(path, Kind::Unreadable, systemReason(errno));
        if (S_ISDIR(status.st_mode)) return failure(path, Kind::Unreadable, systemReason(EISDIR));
        if (!S_ISREG(status.st_mode) && (!streams || S_ISSOCK(status.st_mode)))
            return failure(path, Kind::Unreadable, "not a regular file");
        const OpenedFile opened = options.open(path);
        if (opened.fd < 0) return failure(path, Kind::Unreadable, systemReason(opened.error));
        file.reset(opened.fd);
    }

    struct stat status {};
    if (::fstat(file.get(), &status) != 0)
        return failure(path, Kind::Unreadable, systemReason(errno));
    if (S_ISDIR(status.st_mode)) return failure(path, Kind::Unreadable, systemReason(EISDIR));
    const bool regular = S_ISREG(status.st_mode);
    if (!regular && (!streams || S_ISSOCK(status.st_mode)))
        return failure(path, Kind::Unreadable, "not a regular file");
    if (!standardInput) {
        if (S_ISFIFO(status.st_mode)) {
            // A FIFO read as a Unix tool reads it: wait for a writer, then read to its end.
            const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
            if (fd < 0) return failure(path, Kind::Unreadable, systemReason(errno));
            file.reset(fd);
        } else if (!regular) {
            clearNonBlocking(file.get());
        }
    }

    // The header first, so that a forged huge size is refused having read only it; then the
    // rest within the bound, one byte past it to tell a file that is too big.
    const std::size_t bound = pictureFileBound(options.limit);
    std::vector<std::uint8_t> bytes;
    // One byte more than the file has, to see its end without growing the buffer.
    if (regular && status.st_size > 0)
        bytes.reserve(std::min<std::size_t>(static_cast<std::size_t>(status.st_size), bound) + 1);
    // A regular file's size, where a short read ends it; /proc's files give 0 and are read on.
    const std::size_t size = regular ? static_cast<std::size_t>(status.st_size) : 0;
    if (!readUpTo(file.get(), bytes, kHeaderBytes, !standardInput, size))
        return failure(path, Kind::Unreadable, systemReason(errno));
    if (const auto size = announcedSize(bytes); size && !fitsLimit(*size, options.limit))
        return tooLarge(path, size->width, size->height, options.limit);
    if (regular && static_cast<std::size_t>(status.st_size) > bound)
        return failure(path, Kind::NotAPicture, tooBigAFileReason(options.limit));
    // The caller's bound from the header too, before the rest is read, when it lies within it.
    const bool sizeChecked = announcedSize(bytes).has_value();
    if (sizeChecked) {
        if (std::optional<PictureLoadResult> refused = refusedFromSize(bytes, path, options))
            return std::move(*refused);
    }
    if (bytes.size() == kHeaderBytes &&
        !readUpTo(file.get(), bytes, bound + 1 - bytes.size(), !standardInput, size))
        return failure(path, Kind::Unreadable, systemReason(errno));
    if (bytes.size() > bound)
        return failure(path, Kind::NotAPicture, tooBigAFileReason(options.limit));
    return decodeChecked(bytes, path, options, sizeChecked);
}

}  // namespace grivane
