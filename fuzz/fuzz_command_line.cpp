// Fuzzes grivane-convert's option parsing and palette syntax: NUL-separated arguments.
#include "cli/command_line.h"
#include "cli/palette_syntax.h"

#include <cstdint>
#include <string_view>

#include <QString>
#include <QStringList>

using namespace grivane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    parsePalette(input);

    QStringList arguments{QStringLiteral("grivane-convert")};
    std::size_t start = 0;
    while (start <= input.size()) {
        std::size_t end = input.find('\0', start);
        if (end == std::string_view::npos) end = input.size();
        arguments << QString::fromUtf8(input.data() + start, static_cast<qsizetype>(end - start));
        start = end + 1;
    }
    parseCommandLine(arguments);
    return 0;
}
