// Fuzzes grivane-convert's option parsing and palette syntax: NUL-separated arguments.
#include "cli/command_line.h"
#include "cli/palette_syntax.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

using namespace grivane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    parsePalette(input);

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
