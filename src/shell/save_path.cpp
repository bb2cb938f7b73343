// The one save step of every command that writes a file the user names.
#include "shell/save_path.h"

#include <QFileInfo>

namespace grivane {

QString askSavePath(PlatformServices& services, QWidget* owner, FileDialogState& dialog,
                    const QString& filter, int filterIndex) {
    dialog.filter = filter;
    dialog.filterIndex = filterIndex;
    const QString path = services.runSaveDialog(owner, dialog);
    if (path.isEmpty()) return {};
    if (QFileInfo::exists(path) &&
        services.askYesNo(owner, QStringLiteral("Overwrite existing file?")) == Answer::No) {
        return {};
    }
    return path;
}

}  // namespace grivane
