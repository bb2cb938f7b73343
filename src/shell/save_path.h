// The one save step of every command that writes a file the user names.
#pragma once

#include "shell/platform_services.h"

#include <QString>

class QWidget;

namespace grivane {

// Sets the dialog's filter list and preselected entry anew, shows the save dialog and, when the
// chosen path names a file that exists, asks "Overwrite existing file?". Returns the path to
// write, exactly as the dialog returned it, or the empty text when the user cancelled the
// dialog or answered No. The dialog's file name is never cleared, so it proposes the last path.
QString askSavePath(PlatformServices& services, QWidget* owner, FileDialogState& dialog,
                    const QString& filter, int filterIndex);

}  // namespace grivane
