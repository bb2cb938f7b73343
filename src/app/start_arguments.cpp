// grivane's command line: help, the version, or the windows with a picture to open.
#include "app/start_arguments.h"

#include <QFileInfo>

#ifndef GRIVANE_VERSION
#define GRIVANE_VERSION "unknown"
#endif

namespace grivane {

StartArguments parseStartArguments(const QStringList& arguments) {
    StartArguments result;
    QStringList pictures;
    bool optionsEnded = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (!optionsEnded && argument == QLatin1String("--")) {
            optionsEnded = true;
        } else if (!optionsEnded &&
                   (argument == QLatin1String("--help") || argument == QLatin1String("-h"))) {
            return {StartArguments::Request::Help, {}, {}};
        } else if (!optionsEnded && argument == QLatin1String("--version")) {
            return {StartArguments::Request::Version, {}, {}};
        } else if (!optionsEnded && argument.size() > 1 && argument.startsWith(u'-')) {
            // "-" alone is a file name like any other.
            if (result.error.isEmpty()) {
                result.error = QStringLiteral("unknown option '%1'").arg(argument);
            }
        } else {
            pictures << argument;
        }
    }
    if (result.error.isEmpty() && pictures.size() > 1) {
        result.error = QStringLiteral("one picture at most, %1 given").arg(pictures.size());
    }
    if (!pictures.isEmpty()) result.picture = QFileInfo(pictures.front()).absoluteFilePath();
    return result;
}

QString startHelpText() {
    return QStringLiteral(
        "Usage: grivane [PICTURE]\n"
        "Turns a picture of at most 240 x 128 pixels, drawn in four grey levels, into\n"
        "sprite data for Genlib or Graphlib. With PICTURE the windows start with it\n"
        "opened, as \"Open\" opens a picture.\n"
        "\n"
        "Options:\n"
        "  -h, --help     this help\n"
        "      --version  the program's name and version\n"
        "\n"
        "Keys, from any window: Ctrl+O Open, Ctrl+Return Create!, Ctrl+P the palette,\n"
        "F1 About, F5 the preview, Ctrl+Q quit; in the output window Ctrl+Shift+C\n"
        "Copy text and Ctrl+S Create .h file.\n"
        "\n"
        "Grivane needs a display. Without one, run it on a virtual X server:\n"
        "  xvfb-run -a -s '-screen 0 1280x800x24' grivane\n"
        "grivane-convert runs the same conversion from a command line.\n");
}

QString startVersionText() { return QStringLiteral("grivane " GRIVANE_VERSION "\n"); }

}  // namespace grivane
