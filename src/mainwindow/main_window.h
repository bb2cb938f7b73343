// MainWindow (Form1): the picture, the options, the sprite name, the status line, "Open".
#pragma once

#include "conversion_host.h"
#include "output_window.h"
#include "palette_slots.h"
#include "picture_host.h"
#include "platform_services.h"
#include "sprite_kind.h"
#include "window_slot.h"

#include <functional>
#include <memory>
#include <string>

#include <QWidget>

class QCheckBox;
class QLineEdit;
class QRadioButton;

namespace grivane {

class LabelButton;
class Panel;
class PictureBox;

// What the user sees is the state: commands read the controls when they run. The constructor
// is the window's Load with the design values; it shows nothing and places nothing.
class MainWindow : public QWidget, public PictureHost {
    Q_OBJECT
public:
    using PaletteSource = std::function<PaletteSlots()>;

    explicit MainWindow(PlatformServices& services);
    ~MainWindow() override;

    // PictureHost. The file line is " " and the picture's path exactly while a picture that
    // passed the size check is loaded, and empty otherwise.
    QString fileLine() const override;
    const PictureSurface& picture() const override;
    QString statusText() const override;
    void setStatusText(const QString& text) override;
    void appendStatusText(const QString& text);

    // The options as the conversion takes them; Genlib whatever the mask holds.
    SpriteKind spriteKind() const;
    OutputFormat outputFormat() const;
    std::string spriteName() const;  // UTF-8, exactly as typed

    // The encoders' view of this window: status line, picture, palette, output window.
    ConversionHost& conversionHost();
    // Where readPalette comes from; the default palette until the palette window is wired.
    void setPaletteSource(PaletteSource source);
    WindowSlot<OutputWindow>& outputWindow() { return outputWindow_; }

    PlatformServices& services() const { return services_; }
    // CMDialog2, the save dialog of "Create!": never cleared, so it proposes the last path.
    FileDialogState& createDialog() { return createDialog_; }

    PictureBox* pictureBox() const { return pictureBox_; }
    LabelButton* openButton() const { return openButton_; }
    LabelButton* aboutButton() const { return aboutButton_; }
    LabelButton* createButton() const { return createButton_; }
    LabelButton* paletteToggle() const { return paletteToggle_; }
    QRadioButton* binOption() const { return binOption_; }
    QRadioButton* asmOption() const { return asmOption_; }
    QRadioButton* cOption() const { return cOption_; }
    QRadioButton* genlibOption() const { return genlibOption_; }
    QRadioButton* graphlibOption() const { return graphlibOption_; }
    QCheckBox* maskCheck() const { return maskCheck_; }

public slots:
    // "Open": asks for a picture, loads and checks it, reports it in the status line.
    void open();
    // "About": the About box, centred on this window and modal until its "OK".
    void about();

private:
    class Host;

    void buildControls();

    PlatformServices& services_;
    FileDialogState openDialog_;    // CMDialog1
    FileDialogState createDialog_;  // CMDialog2
    PaletteSource paletteSource_ = [] { return PaletteSlots::defaults(); };
    WindowSlot<OutputWindow> outputWindow_;
    std::unique_ptr<Host> host_;

    QLineEdit* fileLine_ = nullptr;
    QLineEdit* statusLine_ = nullptr;
    QLineEdit* spriteName_ = nullptr;
    PictureBox* pictureBox_ = nullptr;
    LabelButton* openButton_ = nullptr;
    LabelButton* aboutButton_ = nullptr;
    LabelButton* createButton_ = nullptr;
    LabelButton* paletteToggle_ = nullptr;
    QRadioButton* binOption_ = nullptr;
    QRadioButton* asmOption_ = nullptr;
    QRadioButton* cOption_ = nullptr;
    QRadioButton* genlibOption_ = nullptr;
    QRadioButton* graphlibOption_ = nullptr;
    QCheckBox* maskCheck_ = nullptr;
};

}  // namespace grivane
