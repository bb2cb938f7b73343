// PictureBox (Picture1): the loaded picture, shown at its own size, and the surface it samples.
#pragma once

#include "conversion/picture_surface.h"
#include "picture/picture_loader.h"

#include <QImage>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QWidget>

namespace grivane {

// Borderless; with no picture it shows its background, kPictureBoxBackground. Mouse tracking
// is on: every move over it is reported in picture pixels, with or without a button held.
class PictureBox : public QWidget {
    Q_OBJECT
public:
    PictureBox(const QString& objectName, QWidget* parent);

    // Shows the picture and takes its size.
    void setPicture(LoadedPicture picture);
    // Removes the picture; the box keeps the given size (the design size after a rejection).
    void clear(QSize size = QSize(kMaxPictureWidth, kMaxPictureHeight));

    const PictureSurface& surface() const { return surface_; }

signals:
    void mouseMoved(int x, int y);
    // The left button went down and came up over the box; the other buttons never click it.
    void clicked();
    // The right button, or the keyboard's menu key, over the box (screen position).
    void contextMenuRequested(QPoint at);
    // A picture was shown or removed.
    void pictureChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QImage image_;
    PictureSurface surface_;
    bool pressed_ = false;
};

}  // namespace grivane
