// Where in a sprite data file something was found: a byte offset in BIN data, a line in text.
#pragma once

#include <cstddef>
#include <string>

namespace grivane {

struct DataPosition {
    enum class Unit { Byte, Line };
    Unit unit = Unit::Byte;
    std::size_t value = 0;  // bytes counted from 0, lines from 1

    bool operator==(const DataPosition&) const = default;
};

// "byte 12" or "line 3".
std::string describe(const DataPosition& position);

// A fault in sprite data, as data: where, and what, in words without the file's name.
struct SpriteDataError {
    DataPosition at;
    std::string reason;
};

// "byte 12: the height is 0".
std::string describe(const SpriteDataError& error);

}  // namespace grivane
