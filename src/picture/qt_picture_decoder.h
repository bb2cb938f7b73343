// Qt's image readers as the loader's fallback, for formats it has no decoder of its own for,
// and the picture as a QImage for the windows to paint.
#pragma once

#include "picture/picture_loader.h"

#include <optional>
#include <string>

#include <QImage>

namespace grivane {

// For a picture whose extension names a format Qt reads only through a plug-in that Debian
// packages apart (TGA, WebP, TIFF and others), when no reader of it is here: the words that say
// which package reads it. grivane-convert's module gives them instead of Qt's; the windows keep
// Qt's words.
std::optional<std::string> missingReaderReason(const std::string& formatHint);

// Decodes with QImageReader within the limit; Qt's warnings meanwhile are dropped, since the
// outcome's reason already says what went wrong. Safe to call from several threads, one at a
// time.
DecodeOutcome decodeWithQt(std::span<const std::uint8_t> bytes, const std::string& formatHint,
                           PictureSizeLimit limit);

// The composed surface, opaque, as the picture box paints it.
QImage imageOf(const PictureSurface& surface);

}  // namespace grivane
