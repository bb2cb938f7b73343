// grivane-convert's options, parsed with QCommandLineParser from one table that also writes --help.
#include "cli/command_line.h"

#include "cli/palette_syntax.h"

#include <string>
#include <utility>

#include <QCommandLineOption>
#include <QCommandLineParser>

#ifndef GRIVANE_VERSION
#define GRIVANE_VERSION "unknown"
#endif

namespace grivane {

namespace {

struct OptionRow {
    const char* shortName;  // "" when there is none
    const char* longName;
    const char* valueName;  // "" for a switch
    const char* help;       // lines separated by '\n'
};

constexpr OptionRow kOptions[] = {
    {"k", "kind", "KIND", "genlib | graphlib | graphlib-masked (default graphlib)"},
    {"f", "format", "FORMAT", "bin | asm | c (default asm)"},
    {"n", "name", "NAME",
     "sprite name, used verbatim as the label prefix\n"
     "(default sprite; with -d, each picture's file name\n"
     "without extension)"},
    {"p", "palette", "COLOURS",
     "WHITE,LIGHT,DARK,BLACK as RRGGBB hex, red first as\n"
     "on the web, a leading # allowed\n"
     "(default FFFFFF,C0C0C0,808080,000000)"},
    {"a", "autodetect", "",
     "fill the palette from each picture, exactly as the\n"
     "palette window's Autodetect does (not with -p); a\n"
     "picture of fewer than four colours is refused"},
    {"o", "output", "FILE", "one picture: write here; '-' or no -o: standard output"},
    {"d", "output-dir", "DIR",
     "one or more pictures: write each to DIR/NAME.EXT,\n"
     "NAME the picture's file name without extension,\n"
     "EXT bin, asm or h (for C)"},
    {"", "preview", "PNG",
     "one picture: also write a PNG of the sprite as it\n"
     "will look"},
    {"v", "verbose", "",
     "print the status line texts the windows would show,\n"
     "on stderr"},
    {"h", "help", "", "usage with an example"},
    {"", "version", "", "the program's name and version"},
};

constexpr std::pair<const char*, SpriteKind> kKinds[] = {
    {"genlib", SpriteKind::Genlib},
    {"graphlib", SpriteKind::Graphlib},
    {"graphlib-masked", SpriteKind::GraphlibMasked},
};

constexpr std::pair<const char*, OutputFormat> kFormats[] = {
    {"bin", OutputFormat::Bin},
    {"asm", OutputFormat::Asm},
    {"c", OutputFormat::C},
};

template <typename Value, std::size_t N>
std::optional<Value> lookUp(const std::pair<const char*, Value> (&table)[N], const QString& name) {
    for (const auto& [text, value] : table) {
        if (name == QLatin1String(text)) return value;
    }
    return std::nullopt;
}

// Qt names unknown options without their dashes.
QString dashed(const QString& name) {
    return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
}

// Qt's parse errors are sentences ("Missing value after '-k'."); ours are lower-case phrases.
QString phrase(QString sentence) {
    if (sentence.endsWith(QLatin1Char('.'))) sentence.chop(1);
    if (!sentence.isEmpty()) sentence[0] = sentence[0].toLower();
    return sentence;
}

QString quoted(const QString& text) { return QLatin1Char('\'') + text + QLatin1Char('\''); }

}  // namespace

std::variant<ConvertOptions, UsageError> parseCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    for (const OptionRow& row : kOptions) {
        QStringList names;
        if (*row.shortName) names << QLatin1String(row.shortName);
        names << QLatin1String(row.longName);
        QCommandLineOption option(names);
        if (*row.valueName) option.setValueName(QLatin1String(row.valueName));
        parser.addOption(option);
    }
    if (!parser.parse(arguments)) {
        const QStringList unknown = parser.unknownOptionNames();
        if (!unknown.isEmpty()) return UsageError{"unknown option " + quoted(dashed(unknown[0]))};
        return UsageError{phrase(parser.errorText())};
    }

    ConvertOptions options;
    if (parser.isSet("help")) {
        options.request = ConvertOptions::Request::Help;
        return options;
    }
    if (parser.isSet("version")) {
        options.request = ConvertOptions::Request::Version;
        return options;
    }

    if (parser.isSet("kind")) {
        const std::optional<SpriteKind> kind = lookUp(kKinds, parser.value("kind"));
        if (!kind) {
            return UsageError{"unknown kind " + quoted(parser.value("kind")) +
                              " (genlib, graphlib or graphlib-masked)"};
        }
        options.kind = *kind;
    }
    if (parser.isSet("format")) {
        const std::optional<OutputFormat> format = lookUp(kFormats, parser.value("format"));
        if (!format) {
            return UsageError{"unknown format " + quoted(parser.value("format")) +
                              " (bin, asm or c)"};
        }
        options.format = *format;
    }
    if (parser.isSet("name")) options.spriteName = parser.value("name");
    if (parser.isSet("palette")) {
        const QString text = parser.value("palette");
        auto parsed = parsePalette(text.toStdString());
        if (auto* error = std::get_if<std::string>(&parsed)) {
            return UsageError{"bad palette " + quoted(text) + ": " +
                              QString::fromStdString(*error)};
        }
        options.palette = std::get<PaletteSlots>(parsed);
    }
    options.autodetect = parser.isSet("autodetect");
    if (options.palette && options.autodetect) {
        return UsageError{QStringLiteral("-p and -a cannot be combined")};
    }
    if (parser.isSet("output")) {
        options.output = parser.value("output");
        if (options.output.isEmpty()) {
            return UsageError{QStringLiteral("-o needs a file name ('-' for standard output)")};
        }
        if (options.output == QLatin1String("-")) options.output.clear();
    }
    if (parser.isSet("output-dir")) {
        options.outputDir = parser.value("output-dir");
        if (options.outputDir.isEmpty()) return UsageError{QStringLiteral("-d needs a folder")};
        if (parser.isSet("output"))
            return UsageError{QStringLiteral("-o and -d cannot be combined")};
    }
    if (parser.isSet("preview")) {
        options.preview = parser.value("preview");
        if (options.preview.isEmpty())
            return UsageError{QStringLiteral("--preview needs a file name")};
    }
    options.verbose = parser.isSet("verbose");

    options.pictures = parser.positionalArguments();
    if (options.pictures.isEmpty()) return UsageError{QStringLiteral("no picture given")};
    if (options.pictures.size() > 1) {
        if (options.outputDir.isEmpty()) {
            return UsageError{QStringLiteral("several pictures need -d DIR")};
        }
        if (!options.preview.isEmpty()) {
            return UsageError{QStringLiteral("--preview takes one picture")};
        }
    }
    return options;
}

QString helpText() {
    QString text = QStringLiteral(
        "Usage: grivane-convert [OPTIONS] PICTURE...\n"
        "Converts pictures of at most 240 x 128 pixels, drawn in four grey levels, into\n"
        "sprite data for Genlib or Graphlib: a binary sprite file, assembler source or a\n"
        "C initialiser, byte for byte what the Grivane windows produce. Pictures may be\n"
        "BMP, PNG, GIF, JPEG or any other format Qt reads; a pixel that is not fully\n"
        "opaque is taken over the picture box's background, C0C0FF.\n"
        "\n"
        "Options:\n");
    constexpr int kHelpColumn = 25;
    for (const OptionRow& row : kOptions) {
        QString names = *row.shortName ? QStringLiteral("  -%1, ").arg(QLatin1String(row.shortName))
                                       : QStringLiteral("      ");
        names += QStringLiteral("--") + QLatin1String(row.longName);
        if (*row.valueName) names += QLatin1Char(' ') + QLatin1String(row.valueName);
        const QStringList lines = QString::fromLatin1(row.help).split(QLatin1Char('\n'));
        text += names.leftJustified(kHelpColumn - 1) + QLatin1Char(' ') + lines[0] + '\n';
        for (qsizetype i = 1; i < lines.size(); ++i) {
            text += QString(kHelpColumn, QLatin1Char(' ')) + lines[i] + '\n';
        }
    }
    text += QStringLiteral(
        "\n"
        "Text output has CR LF line ends, exactly as the output window shows it. Files\n"
        "are written whole or not at all: after an error an existing file is left as it\n"
        "was.\n"
        "\n"
        "Exit status: 0 when every picture was converted; 1 when a picture could not be\n"
        "used or an output could not be written (the other pictures are still\n"
        "converted); 2 for a usage error.\n"
        "\n"
        "Examples:\n"
        "  grivane-convert -k genlib -f c -n hero -o hero.h hero.png\n"
        "  grivane-convert -k graphlib-masked -f bin -d build/sprites sprites/*.png\n"
        "  grivane-convert -p FFFFFF,AAAAAA,555555,000000 --preview ship-look.png \\\n"
        "      -o ship.asm ship.png\n");
    return text;
}

QString versionText() { return QStringLiteral("grivane-convert " GRIVANE_VERSION "\n"); }

}  // namespace grivane
