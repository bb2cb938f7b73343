// The picture loader: one bounded read, the format from the first bytes, one decode, and the
// composition over the picture box's colour.
#include "picture/picture_loader.h"

#include "picture/picture_decoders.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

std::string tooBigAFile(PictureSizeLimit limit) {
    return "the file is larger than any picture of at most " + std::to_string(limit.width) + " x " +
           std::to_string(limit.height) + " pixels can be";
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

// Appends up to `count` bytes; false with errno set on a read error. Stops early at the end.
// Fills the room already reserved before it grows the buffer, so that a file of known size is
// read without a larger buffer being zeroed and copied.
bool readUpTo(int fd, std::vector<std::uint8_t>& bytes, std::size_t count) {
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
            if (errno == EINTR) continue;
            return false;
        }
        bytes.resize(at + static_cast<std::size_t>(got));
        if (got == 0) break;
    }
    return true;
}

std::string lowerExtension(const std::filesystem::path& path) {
    std::string extension = path.extension().string();
    if (!extension.empty()) extension.erase(0, 1);
    for (char& c : extension) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return extension;
}

// Rounded a * c + (1 - a) * background per channel, alpha in 0..255.
int compose(int channel, int background, int alpha) {
    return (channel * alpha + background * (255 - alpha) + 127) / 255;
}

// One pixel of four bytes (red, green, blue, alpha) as the picture box shows it.
ColorValue composedPixel(const std::uint8_t* in) {
    const int alpha = in[3];
    if (alpha == 255) return colorFromRgb(in[0], in[1], in[2]);
    return colorFromRgb(compose(in[0], redOf(kPictureBoxBackground), alpha),
                        compose(in[1], greenOf(kPictureBoxBackground), alpha),
                        compose(in[2], blueOf(kPictureBoxBackground), alpha));
}

// Four pixels at once when all four are opaque, with SSE2, which every x86-64 processor has:
// an opaque pixel's ColorValue is its red, green and blue bytes as they lie in memory, read as
// one little-endian word with the alpha byte cleared. False, writing nothing, otherwise.
#if defined(__SSE2__)
bool copyFourOpaque(const std::uint8_t* in, ColorValue* out) {
    const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    const int opaqueBytes = _mm_movemask_epi8(_mm_cmpeq_epi8(four, _mm_set1_epi8(-1)));
    if ((opaqueBytes & 0x8888) != 0x8888) return false;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                     _mm_and_si128(four, _mm_set1_epi32(0x00FFFFFF)));
    return true;
}
#else
bool copyFourOpaque(const std::uint8_t*, ColorValue*) { return false; }
#endif

}  // namespace

OpenedFile openPictureFile(const std::filesystem::path& path) {
    // Non-blocking, so that a file turned into a FIFO after it was looked at cannot hang the
    // open; the loader looks again at what it opened.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    return fd < 0 ? OpenedFile{-1, errno} : OpenedFile{fd, 0};
}

PictureSurface composeOverBackground(const RgbaPixels& pixels) {
    PictureSurface surface(pixels.width, pixels.height);
    // Both hold their rows one after the other, so the picture is one run of pixels.
    const std::span<ColorValue> out = surface.pixelsToFill();
    const std::uint8_t* in = pixels.bytes.data();
    std::size_t at = 0;
    for (; at + 4 <= out.size(); at += 4) {
        if (copyFourOpaque(in + 4 * at, out.data() + at)) continue;
        for (std::size_t i = at; i < at + 4; ++i) out[i] = composedPixel(in + 4 * i);
    }
    for (; at < out.size(); ++at) out[at] = composedPixel(in + 4 * at);
    return surface;
}

PictureLoadResult decodePicture(std::span<const std::uint8_t> bytes,
                                const std::filesystem::path& path,
                                const PictureLoadOptions& options) {
    using Kind = PictureError::Kind;
    if (bytes.empty()) return failure(path, Kind::NotAPicture, "the file is empty");
    if (bytes.size() > pictureFileBound(options.limit)) {
        if (const auto size = announcedSize(bytes); size && !fitsLimit(*size, options.limit))
            return tooLarge(path, size->width, size->height, options.limit);
        return failure(path, Kind::NotAPicture, tooBigAFile(options.limit));
    }

    std::optional<DecodeOutcome> own =
        decodeOwnFormat(pictureFormatOf(bytes), bytes, options.limit);
    DecodeOutcome outcome;
    if (own) {
        outcome = std::move(*own);
    } else if (options.fallback) {
        outcome = options.fallback(bytes, lowerExtension(path), options.limit);
    } else {
        outcome.reason = "not a picture of a format this program reads";
    }
    if (!outcome.pixels) {
        return failure(path, outcome.kind, std::move(outcome.reason), outcome.width,
                       outcome.height);
    }
    if (!fitsLimit({outcome.pixels->width, outcome.pixels->height}, options.limit)) {
        return tooLarge(path, outcome.pixels->width, outcome.pixels->height, options.limit);
    }
    LoadedPicture picture{composeOverBackground(*outcome.pixels), std::move(*outcome.pixels)};
    return {std::move(picture), std::nullopt};
}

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
        } else {
            const int flags = ::fcntl(file.get(), F_GETFL);
            if (flags >= 0) ::fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK);
        }
    }

    // The header first, so that a forged huge size is refused having read only it; then the
    // rest within the bound, one byte past it to tell a file that is too big.
    const std::size_t bound = pictureFileBound(options.limit);
    std::vector<std::uint8_t> bytes;
    // One byte more than the file has, to see its end without growing the buffer.
    if (regular && status.st_size > 0)
        bytes.reserve(std::min<std::size_t>(static_cast<std::size_t>(status.st_size), bound) + 1);
    if (!readUpTo(file.get(), bytes, kHeaderBytes))
        return failure(path, Kind::Unreadable, systemReason(errno));
    if (const auto size = announcedSize(bytes); size && !fitsLimit(*size, options.limit))
        return tooLarge(path, size->width, size->height, options.limit);
    if (regular && static_cast<std::size_t>(status.st_size) > bound)
        return failure(path, Kind::NotAPicture, tooBigAFile(options.limit));
    if (bytes.size() == kHeaderBytes && !readUpTo(file.get(), bytes, bound + 1 - bytes.size()))
        return failure(path, Kind::Unreadable, systemReason(errno));
    if (bytes.size() > bound) return failure(path, Kind::NotAPicture, tooBigAFile(options.limit));
    return decodePicture(bytes, path, options);
}

}  // namespace grivane
