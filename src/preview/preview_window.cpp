// PreviewWindow (FormPreview): the sprite as it will look, redrawn whenever what makes it changes.
#include "preview/preview_window.h"

#include "shell/look.h"
#include "shell/rectangle_shape.h"
#include "shell/widget_color.h"

#include <QLabel>
#include <QPainter>

namespace grivane {

namespace {

// Shows the sprite preview in a fixed window and puts off drawing while hidden. refresh marks the
// preview stale; redraw, run at once when visible or else from showEvent, reads source_, rebuilds
// preview_ and the count line, and schedules a paint that only copies the stored image.
constexpr QPoint kSpriteCorner(8, 8);

}  // namespace

PreviewWindow::PreviewWindow(Source source) : source_(std::move(source)) {
    setObjectName(QStringLiteral("FormPreview"));
    setWindowTitle(QStringLiteral("Grivane preview"));
    setWindowIcon(programIcon());
    makeBorderlessWindow(*this, TaskBarEntry::Hidden);
    setFixedSize(496, 300);
    setBackgroundColor(*this, kWindowBackground);

    auto* outline = new RectangleShape(QStringLiteral("Shape1"), this);
    outline->fitToContainer();

    countLine_ = new QLabel(this);
    countLine_->setObjectName(QStringLiteral("Label1"));
    countLine_->setFont(designFont());
    countLine_->setGeometry(8, 272, 480, 17);
    // preview_ is still empty here, so the line reads "No picture." until the first redraw.
    countLine_->setText(previewCountLine(preview_));
}

void PreviewWindow::refresh() {
    stale_ = true;
    // When hidden, stale_ stays set, so several refreshes cost a single redraw at the next show.
    if (isVisible()) redraw();
}

void PreviewWindow::redraw() {
    stale_ = false;
    const Input input = source_();
    preview_ = drawPreview(input.picture, input.palette, input.kind);
    countLine_->setText(previewCountLine(preview_));
    update();
}

void PreviewWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (stale_) redraw();
}

void PreviewWindow::paintEvent(QPaintEvent*) {
    if (preview_.image.isNull()) return;  // the window's ground shows
    QPainter(this).drawImage(kSpriteCorner, preview_.image);
}

}  // namespace grivane
