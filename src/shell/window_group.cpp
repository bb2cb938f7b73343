// The window group's placement rules, one row per member.
#include "shell/window_group.h"

#include "shell/twips.h"

#include <array>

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

constexpr int kTitleBarRise = 360;  // 24 pixels: the bar's 255 twips and a 105 twip gap
constexpr int kGap = 105;           // 7 pixels

constexpr std::array<PlaceRule, 3> kRules{{
    {GroupMember::TitleBar, false, 0, false, -kTitleBarRise},
    {GroupMember::Output, true, kGap, false, -kTitleBarRise},
    {GroupMember::Palette, false, 0, true, kGap},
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

}  // namespace grivane
