// The lock a set of files is put in place under: one folder opened and flock(2)ed, then closed,
// against the pair it guards written whole (temporary files, fsyncs, renames, the folder's
// flush). Run with --benchmark_repetitions=10 for medians.
#include "files/file_output.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include <benchmark/benchmark.h>

namespace {

std::string scratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "grivane-lock-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    return pattern;
}

void folderLock(benchmark::State& state) {
    const std::string folder = scratchFolder();
    for (auto _ : state) {
        int fd = -1;
        if (grivane::FileSystem::system().lockFolder(folder, fd) != 0) std::abort();
        ::close(fd);
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(folderLock);

void pairWritten(benchmark::State& state) {
    const std::string folder = scratchFolder();
    const std::vector<std::uint8_t> bytes(7682, 0x5A);  // a 240 x 128 Genlib sprite
    const grivane::FileToWrite files[] = {{folder + "/x.bin", bytes}, {folder + "/y.png", bytes}};
    for (auto _ : state) {
        if (!grivane::writeFilesTogether(files).empty()) std::abort();
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(pairWritten)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
