// FileDrop: a picture file dragged from a file manager onto any window of the group.
#include "shell/file_drop.h"

#include <QApplication>
#include <QDialog>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <QWidget>
#include <QWindow>

namespace grivane {

namespace {

// The program's window behind a platform window, unless it is a dialog.
QWidget* groupWindowOf(QObject* watched) {
    auto* window = qobject_cast<QWindow*>(watched);
    if (!window) return nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->windowHandle() != window) continue;
        return qobject_cast<QDialog*>(widget) ? nullptr : widget;
    }
    return nullptr;
}

// Copy where the source offers it, else a link; a move alone is refused.
std::optional<Qt::DropAction> harmlessAction(const QDropEvent& drag) {
    if (drag.possibleActions() & Qt::CopyAction) return Qt::CopyAction;
    if (drag.possibleActions() & Qt::LinkAction) return Qt::LinkAction;
    return std::nullopt;
}

}  // namespace

std::optional<QString> draggedFile(const QMimeData& data) {
    if (!data.hasUrls()) return std::nullopt;
    const QList<QUrl> urls = data.urls();
    if (urls.isEmpty() || !urls.front().isLocalFile()) return std::nullopt;
    const QString path = urls.front().toLocalFile();
    if (path.isEmpty() || QFileInfo(path).isDir()) return std::nullopt;
    return path;
}

FileDrop::FileDrop(Open open, QObject* parent) : QObject(parent), open_(std::move(open)) {
    QCoreApplication::instance()->installEventFilter(this);
}

FileDrop::~FileDrop() {
    if (QCoreApplication* application = QCoreApplication::instance()) {
        application->removeEventFilter(this);
    }
}

bool FileDrop::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop) {
        return false;
    }
    if (!groupWindowOf(watched) || QApplication::activeModalWidget()) return false;
    auto* drag = static_cast<QDropEvent*>(event);
    const std::optional<QString> file =
        drag->mimeData() ? draggedFile(*drag->mimeData()) : std::nullopt;
    if (!file) return false;
    // A file drag never reaches the controls, which would take a move of it as text.
    const std::optional<Qt::DropAction> action = harmlessAction(*drag);
    if (!action) {
        drag->ignore();
        return true;
    }
    drag->setDropAction(*action);
    drag->accept();
    if (type == QEvent::Drop) open_(*file);
    return true;
}

}  // namespace grivane
