// PaletteWindow: the four ways of setting the palette, and the window's design layout.
#include "palette/palette_window.h"

#include "conversion/autodetect.h"
#include "conversion/status_texts.h"
#include "shell/hover_highlight.h"
#include "shell/label_button.h"
#include "shell/look.h"
#include "shell/panel.h"
#include "shell/qt_text.h"
#include "shell/rectangle_shape.h"
#include "shell/twips.h"
#include "shell/widget_color.h"

namespace grivane {

namespace {

// One column per slot, in slot order; positions in twips from the column's left edge.
struct Column {
    const char* slotName;
    const char* swatch;
    const char* caption;
    const char* pictureButton;
    const char* paletteButton;
    int left;
};

// Row i describes swatches_[i], and inSlotOrder, paletteSlots and pickAt count the slots the same
// way, so a row that moves must move in all of them. The columns stand 1320 twips apart: 120,
// 1440, 2760, 4080.
constexpr std::array<Column, 4> kColumns{{
    {"White", "Picture1", "Label11", "Label2", "Label1", 120},
    {"Light Gray", "Picture2", "Label3", "Label7", "Label6", 1440},
    {"Dark Gray", "Picture3", "Label5", "Label10", "Label9", 2760},
    {"Black", "Picture4", "Label8", "Label13", "Label12", 4080},
}};

// Gives the named slots the index they have in kColumns and swatches_, so that the constructor and
// fillSwatches can walk them side by side.
std::array<ColorValue, 4> inSlotOrder(const PaletteSlots& palette) {
    return {palette.white, palette.lightGray, palette.darkGray, palette.black};
}

// beginPicking writes this text and pickAt compares the status line with it. Both must take it
// from here: one differing character and picking would no longer find its slot.
QString pickingText(const Column& column) {
    return QString::fromStdString(grivane::pickingText(column.slotName));
}

const QString kNoPicture = qText(kNoPictureText);

// The name must be one that the HoverHighlight lists in the constructor use, or the button is left
// out of the highlighting set up there.
LabelButton* addButton(QWidget& window, const char* name, const QString& caption,
                       const QRect& design) {
    auto* button = new LabelButton(QString::fromLatin1(name), caption, &window);
    placeControl(*button, design);
    return button;
}

}  // namespace

// The host and the services are kept as references, so both must outlive the window.
PaletteWindow::PaletteWindow(PictureHost& host, PlatformServices& services, QWidget* parent)
    : QWidget(parent), host_(host), services_(services) {
    setObjectName(QStringLiteral("Form5"));
    // Never shown as a caption (the window is frameless); X tools find the window by it.
    setWindowTitle(QStringLiteral("Grivane palette"));
    setWindowIcon(programIcon());
    makeBorderlessWindow(*this, TaskBarEntry::Hidden);
    setBackgroundColor(*this, kWindowBackground);
    setGeometry(twipsRect(1185, 6330, 6975, 1095));

    auto* outline = new RectangleShape(QStringLiteral("Shape2"), this);
    placeControl(*outline, twipsRect(0, 0, 6975, 1095));

    // The swatches are created with the default colours, so paletteSlots gives a whole palette as
    // soon as the window is built. No paletteChanged is sent for these first colours.
    const std::array<ColorValue, 4> defaults = inSlotOrder(PaletteSlots::defaults());
    for (std::size_t i = 0; i < kColumns.size(); ++i) {
        const Column& column = kColumns[i];
        const QString slotName = QString::fromLatin1(column.slotName);
        // The caption has the button look but runs no command.
        addButton(*this, column.caption, slotName, twipsRect(column.left, 120, 1215, 255));
        LabelButton* picture = addButton(*this, column.pictureButton, QStringLiteral("Picture"),
                                         twipsRect(column.left, 480, 735, 255));
        LabelButton* palette = addButton(*this, column.paletteButton, QStringLiteral("Palette"),
                                         twipsRect(column.left, 720, 735, 255));
        auto* swatch = new Panel(QString::fromLatin1(column.swatch), this, defaults[i]);
        // In the first column the two buttons run from 120 to 855 and the swatch from 840 to 1335:
        // it overlaps them by 15 twips and ends level with the caption above.
        placeControl(*swatch, twipsRect(column.left + 720, 480, 495, 495));
        swatches_[i] = swatch;

        // beginPicking gets the swatch's object name and finds the column whose swatch entry in
        // kColumns is the same.
        connect(picture, &LabelButton::clicked, this,
                [this, name = swatch->objectName()] { beginPicking(name); });
        connect(palette, &LabelButton::clicked, this, [this, swatch] { chooseColor(*swatch); });
    }

    connect(addButton(*this, "Label4", QStringLiteral("Defaults"), twipsRect(5520, 120, 1215, 255)),
            &LabelButton::clicked, this, &PaletteWindow::resetToDefaults);
    connect(
        addButton(*this, "Label15", QStringLiteral("Autodetect"), twipsRect(5520, 360, 1215, 255)),
        &LabelButton::clicked, this, &PaletteWindow::autodetect);
    // Hides only: the window stays loaded and keeps the palette.
    connect(addButton(*this, "Label14", QStringLiteral("Close"), twipsRect(5520, 720, 1215, 255)),
            &LabelButton::clicked, this, &QWidget::hide);

    // The column captions have the button look but are reset surfaces, never buttons.
    new HoverHighlight(
        *this, {{QStringLiteral("Label1"), QStringLiteral("Label6"), QStringLiteral("Label9"),
                 QStringLiteral("Label12"), QStringLiteral("Label2"), QStringLiteral("Label7"),
                 QStringLiteral("Label10"), QStringLiteral("Label13"), QStringLiteral("Label4"),
                 QStringLiteral("Label15"), QStringLiteral("Label14")},
                kButtonBackground,
                {QStringLiteral("Form5"), QStringLiteral("Picture1"), QStringLiteral("Picture2"),
                 QStringLiteral("Picture3"), QStringLiteral("Picture4"), QStringLiteral("Label11"),
                 QStringLiteral("Label3"), QStringLiteral("Label5"), QStringLiteral("Label8")}});
}

PaletteSlots PaletteWindow::paletteSlots() const {
    return {backgroundColor(*swatches_[0]), backgroundColor(*swatches_[1]),
            backgroundColor(*swatches_[2]), backgroundColor(*swatches_[3])};
}

void PaletteWindow::fillSwatches(const PaletteSlots& palette) {
    const std::array<ColorValue, 4> colors = inSlotOrder(palette);
    // The signal waits until all four swatches are set, so a listener that reads paletteSlots
    // never sees half of the old palette. It is sent even when no colour differs.
    for (std::size_t i = 0; i < swatches_.size(); ++i) setBackgroundColor(*swatches_[i], colors[i]);
    emit paletteChanged();
}

void PaletteWindow::chooseColor(Panel& swatch) {
    // The dialog starts from its own remembered colour, not the slot's; a cancel leaves the
    // slot as it was.
    if (const std::optional<ColorValue> color = services_.runColorDialog(this, colorDialog_)) {
        // Unlike pickAt, this announces a change even when the colour chosen is the one the slot
        // already has.
        setBackgroundColor(swatch, *color);
        emit paletteChanged();
    }
}

// Without a picture the status line gets a message that is no picking text, so picking does not
// start. Pressing "Picture" in another column while picking simply replaces the text and thereby
// switches the slot.
void PaletteWindow::beginPicking(const QString& swatchName) {
    if (host_.fileLine().isEmpty()) {
        host_.setStatusText(kNoPicture);
        return;
    }
    for (const Column& column : kColumns) {
        if (swatchName == QLatin1String(column.swatch)) host_.setStatusText(pickingText(column));
    }
}

void PaletteWindow::pickAt(int x, int y) {
    const QString status = host_.statusText();
    for (std::size_t i = 0; i < kColumns.size(); ++i) {
        // Any text other than the four picking texts leaves the loop without effect, so whatever
        // else writes to the status line also stops picking.
        if (status != pickingText(kColumns[i])) continue;
        // Outside the picture there is no colour, and the slot keeps the last one.
        const ColorValue color = host_.picture().Point(x, y);
        // Moving over pixels of the same colour sends no further paletteChanged.
        if (color != kNoColor && color != backgroundColor(*swatches_[i])) {
            setBackgroundColor(*swatches_[i], color);
            emit paletteChanged();
        }
        return;
    }
}

void PaletteWindow::endPicking() {
    // A click on the picture outside picking leaves the status line alone. Replacing the text is
    // itself what ends picking, because pickAt then finds no slot.
    if (host_.statusText().startsWith(qText(kPickingPrefix))) {
        host_.setStatusText(qText(kDoneText));
    }
}

// Needs no picture and does not touch the status line, so picking in progress goes on after the
// defaults are restored.
void PaletteWindow::resetToDefaults() { fillSwatches(PaletteSlots::defaults()); }

void PaletteWindow::autodetect() {
    if (host_.fileLine().isEmpty()) {
        host_.setStatusText(kNoPicture);
        return;
    }
    const AutodetectResult result = autodetectPalette(host_.picture());
    fillSwatches(result.palette);
    // Written after fillSwatches, so it replaces a picking text and also anything a directly
    // connected paletteChanged listener put on the line.
    host_.setStatusText(QString::fromStdString(autodetectStatusText(result)));
}

}  // namespace grivane
