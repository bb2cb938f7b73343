// The picture loader shared by the windows and grivane-convert: a file to a PictureSurface.
#pragma once

#include "conversion/picture_surface.h"
#include "picture/layered_picture.h"
#include "picture/picture_bytes.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace grivane {

struct LoadedPicture {
    PictureSurface surface;  // what the picture box shows: every pixel over kPictureBoxBackground
    RgbaPixels pixels;       // the same picture as stored, with its alpha
    // A layered file's frames, durations and tags; the picture is its selected frame.
    std::optional<LayeredPicture> layered;
};

struct PictureError {
    using Kind = PictureErrorKind;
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

// The size of the picture a file announces, as the loader will hand it over: for a layered file
// whose every frame is asked for, its frames side by side in one row.
struct AnnouncedPicture {
    int width = 0;
    int height = 0;
    int frames = 1;        // a layered file's frames in that row; 1 for any other picture
    bool layered = false;  // a layered file, whatever its frames
};
// The caller's own bound on the picture, from its size alone: nothing to go on, or the words
// it is refused with (PictureError::Kind::Refused).
using AnnouncedSizeCheck = std::function<std::optional<std::string>(const AnnouncedPicture&)>;

struct PictureLoadOptions {
    PictureSizeLimit limit;
    PictureSources sources = PictureSources::RegularFiles;
    FallbackDecoder fallback;  // empty: only the loader's own formats are read
    PictureOpener open = openPictureFile;
    LayerSelection layered;  // the frame and layers of a layered file
    // false: LoadedPicture::pixels keeps only its size, and a PNG or a BMP is decoded straight
    // into the surface and composed where it lies, so that a large sheet takes one picture's
    // memory.
    bool straightPixels = true;
    // Called once the header gives a size within the limit and before any pixel is decoded
    // (for a picture of a format the loader reads itself); empty: no bound but the limit.
    AnnouncedSizeCheck checkSize;
    // Counts the decoding's long steps, where there are some (see decodeBytes); may be null.
    WorkMeter* meter = nullptr;
};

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

}  // namespace grivane
