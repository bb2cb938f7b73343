// PictureHost: what the palette window needs of the main window.
#pragma once

#include "conversion/picture_surface.h"

#include <QString>

namespace grivane {

class PictureHost {
public:
    virtual ~PictureHost() = default;

    // The file line: empty exactly while no picture is loaded.
    virtual QString fileLine() const = 0;
    virtual const PictureSurface& picture() const = 0;

    // The status line; its exact text is also the picking state.
    virtual QString statusText() const = 0;
    virtual void setStatusText(const QString& text) = 0;
};

}  // namespace grivane
