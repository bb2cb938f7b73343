// The picture loader shared by the windows and grivane-convert: a file to a PictureSurface.
#pragma once

#include "conversion/color_value.h"
#include "conversion/picture_surface.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace grivane {

// The picture box's background; a pixel that is not fully opaque is shown over it.
inline constexpr ColorValue kPictureBoxBackground = 0x00FFC0C0;

// The largest picture a caller accepts, inclusive. Every bound of the loader (bytes read,
// memory, decoded data) follows it, so a sheet of 4096 x 4096 can be read where asked for
// without raising them for the windows.
struct PictureSizeLimit {
    int width = kMaxPictureWidth;
    int height = kMaxPictureHeight;
};

// The picture's pixels as the file stores them, not composed over anything: four bytes a pixel,
// red, green, blue, alpha (straight, not premultiplied), rows from the top. Deeper samples are
// rounded to 8 bits.
struct RgbaPixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bytes;

    std::uint8_t alphaAt(int x, int y) const { return bytes[offset(x, y) + 3]; }
    // 0x00BBGGRR, as ColorValue has it, with the alpha left out.
    ColorValue colorAt(int x, int y) const {
        const std::size_t at = offset(x, y);
        return colorFromRgb(bytes[at], bytes[at + 1], bytes[at + 2]);
    }

private:
    std::size_t offset(int x, int y) const {
        return (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                static_cast<std::size_t>(x)) *
               4;
    }
};

struct LoadedPicture {
    PictureSurface surface;  // what the picture box shows: every pixel over kPictureBoxBackground
    RgbaPixels pixels;       // the same picture as stored, with its alpha
};

struct PictureError {
    enum class Kind {
        Unreadable,   // missing, a folder, a socket, no read access, read error
        NotAPicture,  // empty, truncated, corrupt, too big a file, or of a format nothing reads
        TooLarge,     // wider or higher than the size limit in force
    };
    Kind kind = Kind::NotAPicture;
    std::filesystem::path path;  // as the caller gave it ("-" for standard input)
    std::string reason;          // the loader's words, without the path: "the file is empty"
    int width = 0;               // TooLarge: the size the file announces
    int height = 0;
};

struct PictureLoadResult {
    std::optional<LoadedPicture> picture;
    std::optional<PictureError> error;  // set exactly when picture is not
};

// What a decoder made of a file's bytes: the straight pixels, or why not.
struct DecodeOutcome {
    std::optional<RgbaPixels> pixels;
    PictureError::Kind kind = PictureError::Kind::NotAPicture;
    std::string reason;
    int width = 0;  // TooLarge: the announced size
    int height = 0;
};

// Decodes what none of the loader's own decoders reads (TGA, TIFF, WebP, ...). The windows hand
// in Qt's image readers; grivane-convert loads them from a module only when it meets such a
// file. formatHint is the file name's extension in lower case ("tga"), or empty.
using FallbackDecoder = std::function<DecodeOutcome(
    std::span<const std::uint8_t> bytes, const std::string& formatHint, PictureSizeLimit limit)>;

// An open descriptor for reading, or the errno that refused it.
struct OpenedFile {
    int fd = -1;
    int error = 0;
};
// The program always opens through openPictureFile; tests hand in one that refuses, which
// permission bits cannot do to a test run as root. The loader closes the descriptor.
using PictureOpener = std::function<OpenedFile(const std::filesystem::path& path)>;
OpenedFile openPictureFile(const std::filesystem::path& path);

enum class PictureSources {
    RegularFiles,     // the windows: anything else is "not a regular file", and a FIFO never hangs
    FilesAndStreams,  // the tool: "-" is standard input; pipes, FIFOs and character devices are
                      // read to their end within the bound; sockets and folders are refused
};

struct PictureLoadOptions {
    PictureSizeLimit limit;
    PictureSources sources = PictureSources::RegularFiles;
    FallbackDecoder fallback;  // empty: only the loader's own formats are read
    PictureOpener open = openPictureFile;
};

// The most bytes a picture file within the limit may take; larger files are refused unread.
std::size_t pictureFileBound(PictureSizeLimit limit);

// The size is read from the file's header and an oversized picture is refused before it is
// decoded, so a forged huge header costs nothing. The file is read once, within
// pictureFileBound, and decoded once; a picture whose data ends before its last pixel is
// refused.
PictureLoadResult loadPicture(const std::filesystem::path& path,
                              const PictureLoadOptions& options = {});

// The same for bytes already in memory; path only names them in the error.
PictureLoadResult decodePicture(std::span<const std::uint8_t> bytes,
                                const std::filesystem::path& path,
                                const PictureLoadOptions& options = {});

// Composes straight pixels over the picture box's background, as loadPicture does.
PictureSurface composeOverBackground(const RgbaPixels& pixels);

}  // namespace grivane
