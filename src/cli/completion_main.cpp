// Writes a completion script of grivane-convert: `grivane_completion bash|zsh FILE`. The build
// runs it, so that the scripts cannot drift from the option table.
#include "cli/completion.h"

#include <cstdio>
#include <fstream>
#include <string_view>

int main(int argc, char* argv[]) {
    const std::string_view shell = argc == 3 ? argv[1] : "";
    if (shell != "bash" && shell != "zsh") {
        std::fputs("usage: grivane_completion bash|zsh FILE\n", stderr);
        return 2;
    }
    const std::string script =
        shell == "bash" ? grivane::bashCompletion() : grivane::zshCompletion();
    std::ofstream file(argv[2], std::ios::binary);
    file << script;
    return file.flush() ? 0 : 1;
}
