// AboutBox (Form4): the program's name, icon and credits, shown modally over the main window.
#pragma once

#include <QDialog>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

namespace grivane {

// The credits as the box shows them: an empty first line, the product line with its trailing
// blank, the maker, an e-mail address and a web address, joined by LF, no LF at the end.
QString aboutCreditsText();

// Where a box of the given size stands centred on a window. The halves are taken exactly, in
// twips, and only the result is rounded to the nearest pixel.
QPoint centredOn(const QRect& window, const QSize& box);

// Borderless, no task bar entry, no caption: "OK" closes it, and so do Return, Space and
// Escape. The constructor is its Load, which builds the credits text afresh.
class AboutBox : public QDialog {
    Q_OBJECT
public:
    explicit AboutBox(QWidget* owner = nullptr);

    // The main window's "About": loads a new box, centres it on the main window and shows it
    // modally; returns once "OK" has unloaded it.
    static void run(QWidget& mainWindow);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace grivane
