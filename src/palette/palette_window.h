// PaletteWindow: the palette window Form5, whose four swatches hold the palette.
#pragma once

#include "conversion/palette_slots.h"
#include "palette/picture_host.h"
#include "shell/platform_services.h"

#include <array>

#include <QString>
#include <QWidget>

namespace grivane {

class LabelButton;
class Panel;

// The swatches Picture1..Picture4 are the slots White, Light Gray, Dark Gray and Black: their
// background colours are the palette and nothing else keeps a copy. The window is built hidden
// and stays loaded while hidden, so the palette can be read at any time.
class PaletteWindow : public QWidget {
    Q_OBJECT
public:
    PaletteWindow(PictureHost& host, PlatformServices& services, QWidget* parent = nullptr);

    // Read from the swatches each time it is asked.
    PaletteSlots paletteSlots() const;

    // The main window's picture reports here. Picking is in progress exactly while the status
    // line reads one of the picking texts (" Choose color for Dark Gray"); nothing else records
    // it. A move over pixel (x, y) then sets that slot to the pixel's colour, a click on the
    // picture ends picking with " Done!".
    void pickAt(int x, int y);
    void endPicking();

signals:
    // A swatch took another colour: the dialog, picking, "Defaults" or "Autodetect".
    void paletteChanged();

private:
    void chooseColor(Panel& swatch);               // "Palette", shared by the four columns
    void beginPicking(const QString& swatchName);  // "Picture", shared by the four columns
    void resetToDefaults();                        // "Defaults"
    void autodetect();                             // "Autodetect"
    void fillSwatches(const PaletteSlots& palette);

    PictureHost& host_;
    PlatformServices& services_;
    ColorDialogState colorDialog_;  // CMDialog1: one dialog for the four "Palette" buttons
    std::array<Panel*, 4> swatches_{};
};

}  // namespace grivane
