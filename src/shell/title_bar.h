// TitleBar (Form2): the caption window above the main window that drags, minimises and closes.
#pragma once

#include <QObject>
#include <QPoint>
#include <QWidget>

class QLabel;

namespace grivane {

class LabelButton;

// No system frame and no task bar entry. The caption label Label2 drags the bar; "-" (Label3)
// and "X" (Label1) lie over its right end and only report their clicks, for the group's owner
// to act on.
class TitleBar : public QWidget {
    Q_OBJECT
public:
    explicit TitleBar(QWidget* parent = nullptr);

    // A mouse button went down on the caption and has not come up.
    bool dragging() const { return dragging_; }

signals:
    // The bar has moved itself under the pointer; the rest of the group is to follow it.
    void dragged();
    void minimiseClicked();
    void closeClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* iconBox_;
    QLabel* caption_;
    LabelButton* minimiseButton_;
    LabelButton* closeButton_;
    // The grabbed point stays under the pointer: the press records the pointer's screen
    // position less the bar's, and each move puts the bar at the pointer less that offset.
    // Screen positions do not move with the bar, so the bar neither lags nor creeps.
    bool dragging_ = false;
    QPoint grabOffset_;
};

}  // namespace grivane
