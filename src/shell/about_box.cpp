// AboutBox (Form4): the program's name, icon and credits.
#include "shell/about_box.h"

#include "shell/focus_return.h"
#include "shell/hover_highlight.h"
#include "shell/label_button.h"
#include "shell/look.h"
#include "shell/rectangle_shape.h"
#include "shell/twips.h"
#include "shell/widget_color.h"

#include <cmath>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>

namespace grivane {

namespace {

// The year of the product line is this release's.
const QString kProductLine = QStringLiteral("Grivane 2026 ");
const QString kCreditLine = QStringLiteral("Made by the Grivane developers");
const QString kMailLine = QStringLiteral("grivane@example.org");
const QString kWebLine = QStringLiteral("https://www.example.org/grivane");

// The caller must have named the window object first only for itself; each label is owned by its
// window and needs its object name because HoverHighlight looks controls up by name. The parent is
// set at construction, since placeControl measures from the parent's client area.
QLabel* makeLabel(const char* name, QWidget* window, const QRect& design, ColorValue background) {
    auto* label = new QLabel(window);
    label->setObjectName(QString::fromLatin1(name));
    label->setFrameShape(QFrame::Box);
    label->setFrameShadow(QFrame::Plain);
    label->setLineWidth(1);
    label->setAlignment(Qt::AlignCenter);
    // Without this, QLabel would guess from the text whether it is rich text.
    label->setTextFormat(Qt::PlainText);
    setBackgroundColor(*label, background);
    placeControl(*label, design);
    return label;
}

// Halves round away from zero, so 25.5 pixels gives 26 and -25.5 gives -26.
int nearestPixel(double twipValue) {
    return static_cast<int>(std::lround(twipValue / kTwipsPerPixel));
}

}  // namespace

QString aboutCreditsText() {
    return QStringList{QString(), kProductLine, kCreditLine, kMailLine, kWebLine}.join(u'\n');
}

// A box larger than the window overhangs it equally on both sides: a window at left 100, 200 wide,
// with a box 300 wide gives 100 + (200 - 300) / 2 = 50.
QPoint centredOn(const QRect& window, const QSize& box) {
    const double left = pixelsToTwips(window.left()) +
                        (pixelsToTwips(window.width()) - pixelsToTwips(box.width())) / 2.0;
    const double top = pixelsToTwips(window.top()) +
                       (pixelsToTwips(window.height()) - pixelsToTwips(box.height())) / 2.0;
    return {nearestPixel(left), nearestPixel(top)};
}

AboutBox::AboutBox(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("Form4"));
    makeBorderlessWindow(*this, TaskBarEntry::Hidden);
    setFixedSize(twips(3735), twips(2655));
    setBackgroundColor(*this, kButtonBackground);

    // The system's window colour, as the icon box and the title have by design.
    const ColorValue systemWindow = toColorValue(QApplication::palette().color(QPalette::Base));

    // Sibling widgets stack in order of creation, so both shapes come before the labels that lie
    // on them.
    auto* outline = new RectangleShape(QStringLiteral("Shape2"), this);
    placeControl(*outline, twipsRect(0, 0, 3735, 2655));
    auto* header = new RectangleShape(QStringLiteral("Shape1"), this, kWindowBackground);
    placeControl(*header, twipsRect(120, 120, 3495, 735));

    QLabel* icon = makeLabel("Picture1", this, twipsRect(240, 240, 495, 495), systemWindow);
    icon->setPixmap(programIcon().pixmap(32, 32));

    QLabel* title = makeLabel("Label1", this, twipsRect(840, 240, 2655, 495), systemWindow);
    title->setFont(designFont(18, true));
    title->setText(QStringLiteral("Grivane"));

    QLabel* credits = makeLabel("Label2", this, twipsRect(120, 960, 3495, 1215), kWindowBackground);
    credits->setFont(designFont(8.25, false));
    credits->setText(aboutCreditsText());

    auto* okButton =
        new LabelButton(QStringLiteral("Label4"), QStringLiteral("OK"), this, kWindowBackground);
    placeControl(*okButton, twipsRect(120, 2280, 3495, 255));
    connect(okButton, &LabelButton::clicked, this, &QDialog::accept);

    // Made last, because its constructor looks the named controls up at once. The normal colour
    // must equal the background given to "OK" above, or the button would change colour after its
    // first hover. The window owns the object.
    new HoverHighlight(*this, {{QStringLiteral("Label4")},
                               kWindowBackground,
                               {QStringLiteral("Form4"), QStringLiteral("Label2")}});
}

void AboutBox::run(QWidget& mainWindow) {
    AboutBox box(&mainWindow);
    // The constructor has already fixed the size, so the box can be centred before it is first
    // shown.
    box.move(centredOn(mainWindow.frameGeometry(), box.size()));
    // Must exist before exec() to record the active window and focused control. Declared after the
    // box, it is destroyed first, once exec() has returned.
    const FocusReturn focus(&mainWindow);
    box.exec();
}

// "OK" is a QLabel, so QDialog has no default push button to click on Return.
void AboutBox::keyPressEvent(QKeyEvent* event) {
    // The keys a dialog's default button answers, and Escape, all do what "OK" does: the box
    // has nothing to cancel. Any other key is the dialog's as usual.
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
        case Qt::Key_Escape:
            event->accept();
            accept();
            return;
        default:
            QDialog::keyPressEvent(event);
    }
}

}  // namespace grivane
