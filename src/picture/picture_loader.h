// The picture loader shared by the windows and grivane-convert: a file to a PictureSurface.
#pragma once

#include "conversion/color_value.h"
#include "conversion/picture_surface.h"

#include <functional>
#include <memory>
#include <optional>

#include <QIODevice>
#include <QImage>
#include <QSize>
#include <QString>

namespace grivane {

// The picture box's background; a pixel that is not fully opaque is shown over it.
inline constexpr ColorValue kPictureBoxBackground = 0x00FFC0C0;

struct LoadedPicture {
    QImage image;            // what the picture box shows: opaque, at the picture's size
    PictureSurface surface;  // the same pixels as ColorValues
};

struct PictureError {
    enum class Kind {
        Unreadable,   // missing, a folder, no read access, read error
        NotAPicture,  // empty, truncated, corrupt or of a format no image plug-in reads
        TooLarge,     // wider than kMaxPictureWidth or higher than kMaxPictureHeight
    };
    Kind kind = Kind::NotAPicture;
    QString reason;  // the loader's words, without the path: "the file is empty"
    QSize size;      // TooLarge: the size the file announces
};

struct PictureLoadResult {
    std::optional<LoadedPicture> picture;
    std::optional<PictureError> error;  // set exactly when picture is not
};

// Opens the picture file for reading; the device comes back open, or closed with its
// errorString() saying why. The program always reads through openPictureFile; tests hand in
// one that refuses, which permission bits cannot do to a test run as root.
using PictureOpener = std::function<std::unique_ptr<QIODevice>(const QString& path)>;
std::unique_ptr<QIODevice> openPictureFile(const QString& path);

// The size is read from the file's header and an oversized picture is refused before it is
// decoded, so a forged huge header costs nothing. A picture whose decoder leaves pixels
// unwritten (Qt's reader of 24- and 32-bit BMP files cut short) is refused, although the
// plug-in reports success.
PictureLoadResult loadPicture(const QString& path, const PictureOpener& open = openPictureFile);

}  // namespace grivane
