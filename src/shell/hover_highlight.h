// HoverHighlight: the label buttons' hover highlight, one per window, fed by that window's table.
#pragma once

#include "conversion/color_value.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

class QWidget;

namespace grivane {

// A window's part in the highlight, by control name. The window's own name stands for its
// background, which also takes the moves over its rectangle shapes (they take no mouse events).
struct HoverTable {
    QStringList buttons;        // the labels that light up
    ColorValue normal;          // their design background
    QStringList resetSurfaces;  // a move over one of these puts the highlight out
};

// Watches every widget of the window (mouse tracking on) and acts on each mouse move over the
// window: over a button it lights that button, over a reset surface it puts out the lit one,
// over anything else, or over a disabled control, it does nothing. A button is lit exactly while
// its background is kHotColor; nothing else records it, and no colour is written when nothing
// changes. Owned by the window.
class HoverHighlight : public QObject {
    Q_OBJECT
public:
    HoverHighlight(QWidget& window, const HoverTable& table);

    // Lights the button and puts out the others of the set, unless it is lit already.
    void hover(QWidget& button);
    // Puts out every button of the set, if any is lit.
    void leave();

    static bool isLit(const QWidget& button);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watch(QWidget& widget);
    void mouseMovedOver(QWidget& widget);

    QWidget& window_;
    ColorValue normal_;
    QList<QPointer<QWidget>> buttons_;
    QList<QPointer<QWidget>> resetSurfaces_;
};

}  // namespace grivane
