// PictureBox (Picture1): the loaded picture, shown at its own size, and the surface it samples.
#include "mainwindow/picture_box.h"

#include "picture/qt_picture_decoder.h"
#include "shell/widget_color.h"

#include <cmath>

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>

namespace grivane {

// Holds the loaded picture in two forms, a QImage for painting and a PictureSurface for sampling,
// and replaces both together. setPicture and clear finish the swap and the resize before emitting
// pictureChanged, so listeners read the new state. Mouse input leaves as signals, with moves given
// in picture pixels.
PictureBox::PictureBox(const QString& objectName, QWidget* parent) : QWidget(parent) {
    setObjectName(objectName);
    setBackgroundColor(*this, kPictureBoxBackground);
    setMouseTracking(true);
    resize(kMaxPictureWidth, kMaxPictureHeight);
}

void PictureBox::setPicture(LoadedPicture picture) {
    // Must come before the next line, which moves the surface out of the argument.
    image_ = imageOf(picture.surface);
    surface_ = std::move(picture.surface);
    resize(image_.size());
    update();
    emit pictureChanged();
}

void PictureBox::clear(QSize size) {
    image_ = QImage();
    surface_ = PictureSurface();
    resize(size);
    update();
    emit pictureChanged();
}

void PictureBox::paintEvent(QPaintEvent*) {
    if (image_.isNull()) return;  // the background fill shows
    QPainter painter(this);
    // Pixel for pixel: a scaled screen repeats pixels rather than blurring them.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(QPoint(0, 0), image_);
}

void PictureBox::mouseMoveEvent(QMouseEvent* event) {
    const QPointF at = event->position();
    // A bare cast rounds toward zero: in a drag past the left edge, x = -0.5 would report column
    // 0, while floor gives -1, outside the picture.
    emit mouseMoved(static_cast<int>(std::floor(at.x())), static_cast<int>(std::floor(at.y())));
}

void PictureBox::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) pressed_ = true;
    event->accept();
}

void PictureBox::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const bool wasPressed = pressed_;
    // Reset even when the release lands outside, so an abandoned press cannot complete a later
    // click.
    pressed_ = false;
    if (wasPressed && rect().contains(event->position().toPoint())) emit clicked();
}

void PictureBox::contextMenuEvent(QContextMenuEvent* event) {
    emit contextMenuRequested(event->globalPos());
    event->accept();
}

}  // namespace grivane
