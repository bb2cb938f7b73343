// Whether grivane's windows can open a display, told in words instead of a core dump.
#pragma once

#include "shell/session_platform.h"

#include <memory>
#include <optional>

#include <QString>
#include <QStringList>

class QApplication;

namespace grivane {

// Qt ends a program whose platform plug-in cannot start with abort(), a core dump and advice
// to reinstall it. What can be told beforehand is told here: the platform Qt will start
// ("-platform" on the command line, else QT_QPA_PLATFORM, else its own default of X11 or
// Wayland) and the variables it needs. The reason, or nothing when a display may be there.
std::optional<QString> missingDisplay(const SessionEnvironment& session,
                                      const QStringList& arguments);

// Qt's own warnings from a platform plug-in that did not start (category qt.qpa.*), in the
// order given, turned into one reason.
QString platformFailureReason(const QStringList& platformMessages);

// "grivane: cannot open a display: REASON" and how to run the program on a virtual X server;
// program is how it was started (argv[0]).
QString displayFailureText(const QString& reason, const QString& program);

// The application, with every message Qt gives while it starts held back. When the platform
// plug-in cannot start after all (a DISPLAY naming no server, a plug-in that is missing),
// displayFailureText is printed from Qt's own reasons and the process ends with status 1,
// before Qt aborts it. Otherwise the held messages are passed on as Qt would have shown them.
std::unique_ptr<QApplication> startApplication(int& argc, char** argv);

}  // namespace grivane
