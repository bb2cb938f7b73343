// Writes the layered-file fuzz seeds the test support builds into the folder given.
#include "support/ase_files.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

// Writes each seed that seedFiles() gives as a binary file into the folder, creating missing
// parents and replacing files of the same name; a stream found failed ends the run with 1, a wrong
// argument count with 2.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: write_ase_seeds FOLDER\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    for (const auto& [name, bytes] : grivane::test::ase::seedFiles()) {
        std::ofstream out(folder / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            std::fprintf(stderr, "write_ase_seeds: cannot write %s\n", (folder / name).c_str());
            return 1;
        }
    }
    return 0;
}
