// FileDrop: a picture file dragged from a file manager onto any window of the group.
#pragma once

#include <functional>
#include <optional>

#include <QObject>
#include <QString>

class QMimeData;

namespace grivane {

// The file a drag carries, if the windows can open it: its first URL, when that is a local
// file that is not a folder. A drag of several files opens the first.
std::optional<QString> draggedFile(const QMimeData& data);

// Watches every window of the program but its dialogs, at the window itself, so a file may be
// dropped anywhere on a window, over any control. A file drag is offered as a copy (or a link)
// and never as a move, which would let the file manager delete the picture once dropped; no
// control sees a file drag. Every other drag is left to the controls (text on the sprite name)
// and otherwise refused. While a
// modal dialog is open the group takes no drop, as it takes no click.
class FileDrop : public QObject {
    Q_OBJECT
public:
    using Open = std::function<void(const QString& path)>;

    explicit FileDrop(Open open, QObject* parent = nullptr);
    ~FileDrop() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Open open_;
};

}  // namespace grivane
