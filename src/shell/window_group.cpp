// WindowGroup: the placement rules, one row per member, and the group's answers to the main
// window's events.
#include "shell/window_group.h"

#include "shell/twips.h"

#include <array>
#include <utility>

#include <QEvent>

namespace grivane {

namespace {

// A member's corner is the main window's, plus its width and height where the row says so,
// plus a gap in twips.
struct PlaceRule {
    GroupMember member;
    bool rightOfMain;
    int leftTwips;
    bool belowMain;
    int topTwips;
};

constexpr int kTitleBarRise = 360;   // 24 pixels: the bar's 255 twips and a 105 twip gap
constexpr int kGap = 105;            // 7 pixels
constexpr int kOutputHeight = 3855;  // the output window's design height

constexpr std::array<PlaceRule, 4> kRules{{
    {GroupMember::TitleBar, false, 0, false, -kTitleBarRise},
    {GroupMember::Output, true, kGap, false, -kTitleBarRise},
    {GroupMember::Palette, false, 0, true, kGap},
    {GroupMember::Preview, true, kGap, false, -kTitleBarRise + kOutputHeight + kGap},
}};

}  // namespace

QPoint groupPlace(GroupMember member, const QRect& mainWindow) {
    for (const PlaceRule& rule : kRules) {
        if (rule.member != member) continue;
        return {
            mainWindow.x() + (rule.rightOfMain ? mainWindow.width() : 0) + twips(rule.leftTwips),
            mainWindow.y() + (rule.belowMain ? mainWindow.height() : 0) + twips(rule.topTwips)};
    }
    return mainWindow.topLeft();
}

QPoint mainWindowUnder(const QPoint& titleBar) {
    return titleBar - groupPlace(GroupMember::TitleBar, QRect());
}

// A member that is loaded again (the title bar after "-", the output window after an unload)
// starts at its place by the rules, so it never shows anywhere else first.
WindowGroup::WindowGroup(QWidget& mainWindow, GroupMembership membership, Factory output,
                         Factory palette, Factory preview)
    : mainWindow_(mainWindow),
      membership_(std::move(membership)),
      output_([this, make = std::move(output)] {
          std::unique_ptr<QWidget> window = make();
          place(*window, GroupMember::Output);
          return window;
      }),
      titleBar_([this] {
          auto bar = std::make_unique<TitleBar>();
          place(*bar, GroupMember::TitleBar);
          connect(bar.get(), &TitleBar::dragged, this, &WindowGroup::followTitleBar);
          connect(bar.get(), &TitleBar::minimiseClicked, this, &WindowGroup::minimise);
          connect(bar.get(), &TitleBar::closeClicked, &mainWindow_, &QWidget::close);
          return bar;
      }),
      palette_([this, make = std::move(palette)] {
          std::unique_ptr<QWidget> window = make();
          place(*window, GroupMember::Palette);
          return window;
      }),
      preview_([this, make = std::move(preview)] {
          std::unique_ptr<QWidget> window = make();
          place(*window, GroupMember::Preview);
          return window;
      }) {
    titleBar_.show();
    output_.load();
    palette_.load();
    mainWindow_.installEventFilter(this);
}

WindowGroup::~WindowGroup() { mainWindow_.removeEventFilter(this); }

bool WindowGroup::eventFilter(QObject* watched, QEvent* event) {
    if (watched != &mainWindow_) return false;
    switch (event->type()) {
        case QEvent::Resize:
        case QEvent::WindowStateChange:
            regroup();
            break;
        // Showing a window that is already visible changes nothing, so a repaint costs
        // nothing more.
        case QEvent::Paint:
            titleBar_.show();
            if (membership_.outputWanted()) output_.show();
            break;
        case QEvent::Close:
            unloadAll();
            break;
        default:
            break;
    }
    return false;
}

// Resize. The output and palette windows keep the places that Load and the last drag gave
// them; a minimised window only brings back the title bar, whatever minimised it.
void WindowGroup::regroup() {
    titleBar_.show();
    if (mainWindow_.isMinimized()) return;
    place(titleBar_.get(), GroupMember::TitleBar);
    if (membership_.outputWanted()) output_.show();
    if (membership_.paletteWanted()) palette_.show();
    if (previewOpen_) preview_.show();
}

void WindowGroup::place(QWidget& member, GroupMember role) const {
    member.move(groupPlace(role, mainWindow_.frameGeometry()));
}

// The drag: the title bar has moved itself; the others follow it by the rules, shown or not.
void WindowGroup::followTitleBar() {
    mainWindow_.move(mainWindowUnder(titleBar_.get().pos()));
    place(output_.get(), GroupMember::Output);
    place(palette_.get(), GroupMember::Palette);
    if (QWidget* preview = preview_.loaded()) place(*preview, GroupMember::Preview);
}

void WindowGroup::showOutputWindow() {
    place(output_.get(), GroupMember::Output);
    output_.show();
}

void WindowGroup::revealOutputWindow() { output_.show(); }

void WindowGroup::togglePreview() {
    previewOpen_ = !previewOpen_;
    if (previewOpen_) {
        preview_.show();
    } else if (preview_.isLoaded()) {
        preview_.hide();
    }
}

// Minimising runs Resize at once, which stops after showing the title bar; the title bar then
// goes, to be loaded again by the Resize of the restore.
void WindowGroup::minimise() {
    mainWindow_.setWindowState(mainWindow_.windowState() | Qt::WindowMinimized);
    output_.hide();
    palette_.hide();
    if (preview_.isLoaded()) preview_.hide();
    titleBar_.unload();
}

// Nothing is saved or asked.
void WindowGroup::unloadAll() {
    titleBar_.unload();
    output_.unload();
    palette_.unload();
    preview_.unload();
}

}  // namespace grivane
