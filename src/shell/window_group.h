// WindowGroup: the title bar, output and palette windows kept glued to the main window.
#pragma once

#include "shell/title_bar.h"
#include "shell/window_slot.h"

#include <functional>
#include <memory>

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QWidget>

namespace grivane {

enum class GroupMember { TitleBar, Output, Palette, Preview };

// The gaps are counted at a fixed 15 twips to the pixel whatever the screen: the title bar's
// top lies 360 twips (24 pixels) above the main window's, which leaves 105 twips (7 pixels)
// under its 255; the output window is level with the title bar and 105 twips to the right of
// the main window, the palette window 105 twips under it, and the preview window 105 twips
// under the output window's design height, at its left edge, whether it is shown or not.
// The top-left corner of the member, for the main window's frame rectangle (screen pixels).
QPoint groupPlace(GroupMember member, const QRect& mainWindow);

// Where the main window goes when the title bar has been dragged to titleBar: the inverse of
// the title bar's rule, from which the others then follow.
QPoint mainWindowUnder(const QPoint& titleBar);

// What the main window decides for the group: whether the output window and the palette window
// belong on screen beside it. The group asks each time a rule runs (a Resize, a Paint), so the
// answers can live in the main window's controls and nowhere else.
struct GroupMembership {
    std::function<bool()> outputWanted;
    std::function<bool()> paletteWanted;
};

// The group follows the main window's events: Resize on a change of size or state (first
// show, minimise, restore), Paint on every repaint, Close for "X" or the window manager's
// close. The output, palette and preview windows come from the main window's factories, since
// their content is its business; the group only loads, places, shows, hides and unloads them.
// Constructing the group is the main window's Load: the title bar shown above it, the output
// and palette windows loaded hidden at their places. The preview window is loaded when it is
// first shown.
class WindowGroup : public QObject {
    Q_OBJECT
public:
    using Factory = std::function<std::unique_ptr<QWidget>()>;

    WindowGroup(QWidget& mainWindow, GroupMembership membership, Factory output, Factory palette,
                Factory preview);
    ~WindowGroup() override;

    WindowSlot<TitleBar>& titleBar() { return titleBar_; }
    // Loaded at start; unloaded with its text when the main window no longer wants it, loaded
    // again by the next touch.
    WindowSlot<QWidget>& output() { return output_; }
    // Loaded from the start until "X"; shown and hidden by the main window.
    WindowSlot<QWidget>& palette() { return palette_; }
    // Hidden until the first toggle; open or closed as the last toggle left it, and shown
    // again by the restore after "-" when open.
    WindowSlot<QWidget>& preview() { return preview_; }

    // Placed before it shows, so it never shows anywhere else first.
    void showOutputWindow();
    // Shown where it stands.
    void revealOutputWindow();
    void togglePreview();
    // "-": the main window minimised, the others hidden, the title bar unloaded.
    void minimise();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void regroup();
    void followTitleBar();
    void place(QWidget& member, GroupMember role) const;
    void unloadAll();

    QWidget& mainWindow_;
    GroupMembership membership_;
    WindowSlot<QWidget> output_;
    WindowSlot<TitleBar> titleBar_;
    WindowSlot<QWidget> palette_;
    WindowSlot<QWidget> preview_;
    bool previewOpen_ = false;  // what the last toggle asked for
};

}  // namespace grivane
