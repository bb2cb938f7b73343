// Sprite data files read whole for --reverse and --check, within a bound.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace grivane {

// More than the texts of a 4096 x 4096 sheet of the smallest sensible frames take.
inline constexpr std::size_t kMaxDataFileBytes = std::size_t{256} << 20;

// The file's bytes ("-" is standard input), or the reason it cannot be read, in words without
// the path ("No such file or directory", "the file is larger than 256 MiB").
std::variant<std::vector<std::uint8_t>, std::string> readDataFile(
    const std::string& path, std::size_t bound = kMaxDataFileBytes);

}  // namespace grivane
