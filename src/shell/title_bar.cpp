// TitleBar (Form2): icon, caption, "-" and "X", and the drag on the caption.
#include "shell/title_bar.h"

#include "shell/label_button.h"
#include "shell/look.h"
#include "shell/twips.h"
#include "shell/widget_color.h"

#include <QLabel>
#include <QMouseEvent>

namespace grivane {

namespace {

// "-" and "X" are bare glyphs on the bar: no border, no fill, no highlight.
LabelButton* addGlyph(QWidget& bar, const char* name, const QString& glyph, qreal pointSize,
                      const QRect& design) {
    auto* label = new LabelButton(QString::fromLatin1(name), glyph, &bar);
    label->setFrameShape(QFrame::NoFrame);
    label->setAutoFillBackground(false);
    label->setFont(designFont(pointSize));
    placeControl(*label, design);
    return label;
}

}  // namespace

TitleBar::TitleBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Form2"));
    // Never shown as a caption (the bar is frameless); X tools find the window by it.
    setWindowTitle(QStringLiteral("Grivane title bar"));
    setWindowIcon(programIcon());
    makeBorderlessWindow(*this, TaskBarEntry::Hidden);
    setFixedSize(twips(6975), twips(255));
    setBackgroundColor(*this, kButtonBackground);

    // Stacked as drawn: the caption at the bottom, the icon over its left end, the glyphs over
    // its right end, so each takes the clicks where it lies.
    caption_ = new QLabel(QStringLiteral("Grivane"), this);
    caption_->setObjectName(QStringLiteral("Label2"));
    caption_->setFrameShape(QFrame::Box);
    caption_->setFrameShadow(QFrame::Plain);
    caption_->setLineWidth(1);
    caption_->setAlignment(Qt::AlignCenter);
    caption_->setFont(designFont());
    placeControl(*caption_, twipsRect(0, 0, 6975, 255));
    caption_->installEventFilter(this);

    iconBox_ = new QLabel(this);
    iconBox_->setObjectName(QStringLiteral("Picture1"));
    iconBox_->setPixmap(programIcon().pixmap(16, 16));
    placeControl(*iconBox_, twipsRect(0, 0, 240, 240));

    minimiseButton_ =
        addGlyph(*this, "Label3", QStringLiteral("-"), 9.75, twipsRect(6480, 0, 255, 255));
    closeButton_ =
        addGlyph(*this, "Label1", QStringLiteral("X"), 8.25, twipsRect(6720, 30, 255, 255));

    connect(minimiseButton_, &LabelButton::clicked, this, &TitleBar::minimiseClicked);
    connect(closeButton_, &LabelButton::clicked, this, &TitleBar::closeClicked);
}

bool TitleBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched != caption_) return QWidget::eventFilter(watched, event);
    // Any mouse button drags. The label holds the mouse from press to release, so moves and
    // the release arrive wherever the pointer goes.
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            dragging_ = true;
            grabOffset_ = mouse->globalPosition().toPoint() - pos();
            return true;
        }
        case QEvent::MouseMove: {
            if (!dragging_) return false;
            const auto* mouse = static_cast<QMouseEvent*>(event);
            const QPoint place = mouse->globalPosition().toPoint() - grabOffset_;
            if (place != pos()) {
                move(place);
                emit dragged();
            }
            return true;
        }
        case QEvent::MouseButtonRelease:
            dragging_ = false;
            return true;
        default:
            return false;
    }
}

}  // namespace grivane
