// grivane-convert's command line as a plain value, and its help and version texts.
#pragma once

#include "conversion/palette_slots.h"
#include "conversion/sprite_kind.h"

#include <optional>
#include <variant>

#include <QString>
#include <QStringList>

namespace grivane {

struct ConvertOptions {
    enum class Request { Convert, Help, Version };
    Request request = Request::Convert;

    SpriteKind kind = SpriteKind::Graphlib;
    OutputFormat format = OutputFormat::Asm;
    std::optional<QString> spriteName;    // -n; otherwise "sprite", or with -d each picture's name
    std::optional<PaletteSlots> palette;  // -p; otherwise the defaults, unless autodetect
    bool autodetect = false;
    QString output;     // -o; empty for standard output ("-" is taken as that too)
    QString outputDir;  // -d; empty when not given
    QString preview;    // --preview; empty when not given
    bool verbose = false;
    QStringList pictures;
};

// What was wrong, in words without the program name or the hint ("unknown option '-x'").
struct UsageError {
    QString message;
};

// arguments[0] is the program, as in QCoreApplication::arguments(). Needs no application object
// and touches nothing: the same arguments always give the same result.
std::variant<ConvertOptions, UsageError> parseCommandLine(const QStringList& arguments);

QString helpText();
QString versionText();

}  // namespace grivane
