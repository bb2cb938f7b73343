// Qt's image readers as the loader's fallback, for formats it has no decoder of its own for,
// and the picture as a QImage for the windows to paint.
#pragma once

#include "picture/picture_loader.h"

#include <QImage>

namespace grivane {

// Decodes with QImageReader within the limit; Qt's warnings meanwhile are dropped, since the
// outcome's reason already says what went wrong. Safe to call from several threads, one at a
// time.
DecodeOutcome decodeWithQt(std::span<const std::uint8_t> bytes, const std::string& formatHint,
                           PictureSizeLimit limit);

// The composed surface, opaque, as the picture box paints it.
QImage imageOf(const PictureSurface& surface);

}  // namespace grivane
