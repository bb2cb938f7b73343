// Fuzzes grivane-convert's option parsing, palette syntax, response files' words and the names
// of a depfile: NUL-separated arguments, and the bytes as a response file and as a name.
#include "cli/command_line.h"
#include "cli/depfile.h"
#include "cli/palette_syntax.h"
#include "cli/response_files.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

using namespace grivane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    parsePalette(input);
    // No word of a response file can hold a NUL, which would cut its argument short.
    const auto words = responseWords(input);
    if (const auto* split = std::get_if<std::vector<std::string>>(&words)) {
        for (const std::string& word : *split) {
            if (word.find('\0') != std::string::npos) std::abort();
        }
    }
    // Escaping for make only adds: the name's own characters all stay, in order.
    const std::string escaped = makeEscaped(input);
    if (escaped.size() < input.size()) std::abort();

    // The arguments' bytes as argv holds them, each ending in its NUL.
    std::vector<std::string> arguments{"grivane-convert"};
    std::size_t start = 0;
    while (start <= input.size()) {
        std::size_t end = input.find('\0', start);
        if (end == std::string_view::npos) end = input.size();
        arguments.emplace_back(input.substr(start, end - start));
        start = end + 1;
    }
    std::vector<const char*> argv;
    for (const std::string& argument : arguments) argv.push_back(argument.c_str());
    parseCommandLine(argv);
    return 0;
}
