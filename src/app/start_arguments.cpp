// grivane's command line: help, the version, or the windows with a picture to open.
#include "app/start_arguments.h"

#include <algorithm>

#include <QFileInfo>

#ifndef GRIVANE_VERSION
// Stands in when the build defines no version. It has to be a string literal, because
// startVersionText joins it to its neighbours by writing them side by side.
#define GRIVANE_VERSION "unknown"
#endif

namespace grivane {

namespace {

// What Qt 6's application, its widgets and its X11 platform remove from the command line.
const QStringList kQtOptionsWithValue = {
    QStringLiteral("platform"),
    QStringLiteral("platformpluginpath"),
    QStringLiteral("platformtheme"),
    QStringLiteral("plugin"),
    QStringLiteral("qwindowgeometry"),
    QStringLiteral("qwindowtitle"),
    QStringLiteral("qwindowicon"),
    QStringLiteral("session"),
    QStringLiteral("style"),
    QStringLiteral("stylesheet"),
    QStringLiteral("display"),
    QStringLiteral("geometry"),
    QStringLiteral("title"),
    QStringLiteral("icon"),
    QStringLiteral("name"),
    QStringLiteral("visual"),
};
// These take no value, so the argument after one stays: "-reverse a.png" leaves a.png.
const QStringList kQtFlags = {
    QStringLiteral("reverse"), QStringLiteral("widgetcount"), QStringLiteral("testability"),
    QStringLiteral("nograb"),  QStringLiteral("dograb"),
};
// Taken in one word, "-style=fusion".
const QStringList kQtJoinedOptions = {
    QStringLiteral("style="),
    QStringLiteral("stylesheet="),
    QStringLiteral("qmljsdebugger="),
};

}  // namespace

// Walks the line once, skipping an option together with its value. "grivane -platform xcb
// --reverse a.png" comes out as "grivane a.png", in the form parseStartArguments expects, with the
// program still first.
QStringList withoutQtOptions(const QStringList& arguments) {
    // mid() gives an empty list for an empty one, where indexing the program's name would go out
    // of range.
    QStringList kept = arguments.mid(0, 1);
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--")) {
            kept << arguments.mid(i);  // pictures from here on, for the parse to see
            break;
        }
        // Reduced to the bare name for the lookups: "--style" becomes "-style", then "style". What
        // is kept is the argument as typed, so an error can quote it.
        QString name = arguments[i];
        if (name.startsWith(QLatin1String("--"))) name.remove(0, 1);
        const bool option = name.size() > 1 && name.startsWith(u'-');
        name.remove(0, 1);
        // A value option that ends the line has no value to skip. It falls through to the next
        // test, is kept there, and the parse reports it as unknown.
        if (option && kQtOptionsWithValue.contains(name) && i + 1 < arguments.size()) {
            ++i;  // and its value
        } else if (!option || (!kQtFlags.contains(name) &&
                               std::none_of(kQtJoinedOptions.begin(), kQtJoinedOptions.end(),
                                            [&name](const QString& joined) {
                                                // Only the listed names may be joined to a value:
                                                // "-style=fusion" is dropped, while "-platform=xcb"
                                                // stays and becomes a usage error.
                                                return name.startsWith(joined);
                                            }))) {
            kept << arguments[i];
        }
    }
    return kept;
}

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
            // A fresh result, so an unknown option or a picture seen earlier is forgotten:
            // "--bogus --help" gives the help with no error.
            return {StartArguments::Request::Help, {}, {}};
        } else if (!optionsEnded && argument == QLatin1String("--version")) {
            return {StartArguments::Request::Version, {}, {}};
        } else if (!optionsEnded && argument.size() > 1 && argument.startsWith(u'-')) {
            // "-" alone is a file name like any other.
            if (result.error.isEmpty()) {
                // The first unknown option is the one told. The loop goes on after it, since a
                // later "--help" or "--version" still has to be found.
                result.error = QStringLiteral("unknown option '%1'").arg(argument);
            }
        } else {
            pictures << argument;
        }
    }
    // An unknown option is told before a surplus of pictures.
    if (result.error.isEmpty() && pictures.size() > 1) {
        result.error = QStringLiteral("one picture at most, %1 given").arg(pictures.size());
    }
    // Made absolute against the folder current at this call. It is filled in even beside an error,
    // so callers check error first.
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
