// MainWindow (Form1): the picture, the options, the status line, "Open", "About", "Create!".
#pragma once

#include "conversion/conversion_host.h"
#include "conversion/sprite_kind.h"
#include "files/file_output.h"
#include "output/output_window.h"
#include "palette/palette_window.h"
#include "palette/picture_host.h"
#include "picture/picture_loader.h"
#include "shell/platform_services.h"
#include "shell/window_group.h"

#include <memory>
#include <string>

#include <QString>
#include <QWidget>

class QCheckBox;
class QLineEdit;
class QMenu;
class QRadioButton;

namespace grivane {

class FileWatch;
class LabelButton;
class Panel;
class PictureBox;

// What the user sees is the state: commands read the controls when they run. The constructor
// is the window's Load: the design values at the design place, and the group built around it
// (the title bar shown, the output and palette windows loaded hidden and placed). The group
// owns the other windows and follows this one's events; where they stand is its business
// (window_group.h), which of them belong on screen is this window's (buildGroup).
class MainWindow : public QWidget, public PictureHost {
    Q_OBJECT
public:
    // The program runs on the real file system and reads pictures through openPictureFile;
    // tests hand in writers and an opener that fail where a root test run cannot be refused.
    // The output window is built on the same file system.
    explicit MainWindow(PlatformServices& services, FileSystem& fileSystem = FileSystem::system(),
                        PictureOpener openPicture = openPictureFile);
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

    // The title bar, output, palette and preview windows and the rules that keep them around
    // this one.
    WindowGroup& group() { return *group_; }
    // The group's output and palette windows, loaded if they are not.
    OutputWindow& outputWindow();
    PaletteWindow& paletteWindow();

public slots:
    // "Open": asks for a picture, loads and checks it, reports it in the status line.
    void open();
    // What "Open" does once the dialog has returned a path: the picture given at start and a
    // dropped file take the same steps, texts and rules. The file is then watched: when it is
    // saved again (in place, renamed over, deleted and created anew) and has stood still for
    // 100 ms, it is read again as Open reads it, with Open's status texts, the palette, options
    // and output window kept. While picking, the picking text stays and picking goes on over
    // the new picture. A file that disappears leaves the picture as it was.
    void openFile(const QString& path);
    // "About": the About box, centred on this window and modal until its "OK".
    void about();
    // "Create!": one conversion with the options as they stand; a second press while one is
    // running does nothing.
    void create();
    // "Open Palette" and "Close Palette" (Label4): shows or hides the palette window and swaps
    // the caption.
    void togglePalette();

signals:
    // "X" or a close by the window manager: every window of the group is unloaded and the
    // program is to end.
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    class Host;
    // Tests drive an encoder against this window's host directly (tests/support).
    friend class MainWindowProbe;

    // The encoders' view of this window: status line, picture, the palette window's swatches,
    // output window.
    ConversionHost& conversionHost();

    enum class LoadKind { Open, Reload };
    void loadFile(const QString& path, LoadKind kind);
    void reloadPicture();

    void buildControls();
    void buildGroup();
    void buildKeys();
    void buildPreviewCommands();
    // The preview window, when it is loaded, draws again from this window's state.
    void refreshPreview();

    PlatformServices& services_;
    FileSystem& fileSystem_;
    PictureOpener openPicture_;
    FileDialogState openDialog_;    // CMDialog1
    FileDialogState createDialog_;  // CMDialog2
    QString headerFolder_;          // of the last header file saved, whichever output window
    bool converting_ = false;
    bool reloadPending_ = false;  // the picture's file changed during a conversion
    FileWatch* pictureWatch_ = nullptr;
    std::unique_ptr<Host> host_;
    std::unique_ptr<WindowGroup> group_;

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
    QMenu* pictureMenu_ = nullptr;
};

}  // namespace grivane
