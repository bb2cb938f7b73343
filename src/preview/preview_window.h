// PreviewWindow (FormPreview): the sprite as it will look, redrawn whenever what makes it changes.
#pragma once

#include "conversion/palette_slots.h"
#include "conversion/picture_surface.h"
#include "conversion/sprite_kind.h"
#include "preview/preview_picture.h"

#include <functional>

#include <QWidget>

class QLabel;

namespace grivane {

// A member of the window group: borderless, no task bar entry, 496 x 300 pixels with a black
// outline. The sprite is drawn with its top left at 8,8, zoomed to fit 480 x 256 (previewScale),
// above the count line at 8,272.
class PreviewWindow : public QWidget {
    Q_OBJECT
public:
    // What the preview is made of, read from the main window each time it is drawn.
    struct Input {
        const PictureSurface& picture;
        PaletteSlots palette;
        SpriteKind kind;
    };
    using Source = std::function<Input()>;

    explicit PreviewWindow(Source source);

    // Something the preview is made of has changed: it is drawn again now if the window is
    // shown, or when it is next shown.
    void refresh();

    const PreviewPicture& preview() const { return preview_; }

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void redraw();

    Source source_;
    PreviewPicture preview_;
    bool stale_ = true;
    QLabel* countLine_;
};

}  // namespace grivane
